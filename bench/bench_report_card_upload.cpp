// The report-card upload of 40 files of 1 MB through ReportCardUploader (session, school code, context step,
// then per file its storage path, its signed address, the PUT streamed from disk and the registration) to the
// local stand-in, against the floor of the same 40 PUTs (same addresses' form, same headers, the same files
// streamed) from a bare QNetworkAccessManager, and against the bare manager making the same exchanges: those PUTs
// and the upload's own six POSTs per file (storage path, signed address and registration, each after a context
// step). Every upload must make those calls, so the time goal (<= 1.05) is judged against the second floor; the
// ratio to the bare PUTs is printed for the record (it tells what the calls cost on loopback, where a small POST
// costs about as much as a 1 MB PUT). Each one's peak resident growth is measured against the 40 MB sent (goal <=
// one file's worth: the files are streamed).
//
// The stand-in runs in a child process, so that the files it keeps are not counted in this process's memory.
// The peak is the kernel's high-water mark (VmHWM), reset before each run through /proc/self/clear_refs.
// Runs alternate ours and the floor after one warm-up of each; medians of `--runs N` (default 7).
#include "config/env_file.h"
#include "dev_backend.h"
#include "platform/backend_client.h"
#include "platform/file_picker.h"
#include "platform/secure_store.h"
#include "services/report_card_uploader.h"
#include "services/secure_storage_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tavrin;
using namespace Qt::StringLiterals;

namespace {

constexpr int kFiles = 40;
constexpr qint64 kFileBytes = 1024 * 1024;
constexpr double kTimeGoal = 1.05;
constexpr double kPeakGoalFiles = 1.0;

const char* kScenario = R"({"procedures": {
    "set_app_context": {"body": null},
    "get_my_school_code": {"body": "BENCH01"},
    "get_bulletin_upload_url_professeur": {"body": "bench/{{param.p_class_id}}/{{param.p_filename}}"},
    "get_bulletin_signed_upload_url_professeur":
        {"body": {"signed_url": "{{base_url}}/storage/v1/object/upload/sign/{{param.p_storage_path}}?token=b", "token": "tok"}},
    "import_report_card": {"body": null}}})";

class SessionStore : public SecureStore {
public:
    QCoro::Task<SecureReadResult> read(QString key) override {
        SecureReadResult out = key == u"user_session"_s
                                   ? SecureReadResult::found(
                                         u"{\"userId\":\"u-1\",\"role\":\"Professeur\",\"schoolId\":\"s-1\",\"fullName\":\"Jean Kabila\",\"schoolName\":\"École\",\"matricule\":\"PROF1\"}"_s)
                                   : SecureReadResult::notFound();
        co_return out;
    }
    QCoro::Task<> write(QString, QString) override { co_return; }
    QCoro::Task<> remove(QString) override { co_return; }
};

int freePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        std::perror("bench: no free port");
        std::exit(1);
    }
    ::close(s);
    return ntohs(addr.sin_port);
}

bool accepts(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(uint16_t(port));
    const bool ok = s >= 0 && ::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    if (s >= 0) ::close(s);
    return ok;
}

// Kilobytes of a line "NAME:  N kB" of /proc/self/status.
long statusKb(const char* name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(name) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0) return std::atol(line.c_str() + prefix.size());
    return -1;
}

// Resets the high-water mark to the current resident size; gives that size (kB).
long resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
    return statusKb("VmRSS");
}

struct Run {
    double ms = 0;
    double peakGrowthMb = 0;
};

std::vector<PickedFile> makeFiles(const QTemporaryDir& dir) {
    std::vector<PickedFile> files;
    QByteArray bytes(kFileBytes, Qt::Uninitialized);
    for (int i = 0; i < kFiles; ++i) {
        for (qsizetype at = 0; at + 4 <= bytes.size(); at += 4) {
            const quint32 r = QRandomGenerator::global()->generate();
            std::memcpy(bytes.data() + at, &r, 4);
        }
        const QString path = dir.filePath(u"EL%1.pdf"_s.arg(i + 1, 4, 10, QLatin1Char('0')));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "bench: cannot write %s\n", qPrintable(path));
            std::exit(1);
        }
        f.close();
        files.push_back(pickedFileFromPath(path));
    }
    return files;
}

Run ours(const std::vector<PickedFile>& files, int round) {
    const long before = resetPeak();
    QElapsedTimer timer;
    timer.start();
    ReportCardUploader* uploader = ReportCardUploader::start(
        {u"bench"_s, ReportCardUploadRoute::professeur(), u"c-%1"_s.arg(round), u"Période 1"_s, files});
    if (!uploader) std::exit(1);
    int successes = 0;
    std::optional<QString> global;
    QEventLoop loop;
    QObject::connect(uploader, &ReportCardUploader::finished, &loop, [&] {
        successes = uploader->successes();
        global = uploader->globalError();
        loop.quit();
    });
    loop.exec();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    const long peak = statusKb("VmHWM");
    if (global || successes != kFiles) {
        std::fprintf(stderr, "bench: the upload failed (%d stored) %s\n", successes, global ? qPrintable(*global) : "");
        std::exit(1);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return {ms, double(peak - before) / 1024.0};
}

// One bare POST of a procedure, as the gateway sends it.
void barePost(QNetworkAccessManager& network, const QString& base, const QString& procedure, const QByteArray& body) {
    QNetworkRequest request(QUrl(base + u"/rest/v1/rpc/"_s + procedure));
    request.setRawHeader("apikey", "bench-anon-key");
    request.setRawHeader("Authorization", "Bearer bench-anon-key");
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    QNetworkReply* reply = network.post(request, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) loop.exec();
    reply->readAll();
    delete reply;
}

// The 40 PUTs; with `withCalls`, each file also makes the upload's six POSTs around its PUT (storage path and
// signed address before it, the registration after it, each after a context step), so that this figure shows
// what the bare manager needs for the same exchanges.
Run floorPuts(QNetworkAccessManager& network, const QString& base, const std::vector<PickedFile>& files, int round,
              bool withCalls = false) {
    const QByteArray context = R"({"p_user_id":"u-1","p_role":"Professeur","p_school_id":"s-1"})";
    const long before = resetPeak();
    QElapsedTimer timer;
    timer.start();
    for (const PickedFile& file : files) {
        if (withCalls) {
            barePost(network, base, u"set_app_context"_s, context);
            barePost(network, base, u"get_bulletin_upload_url_professeur"_s,
                     R"({"p_filename":")" + file.name.toUtf8() + R"(","p_class_id":"c","p_role":"Professeur","p_school_id":"s-1","p_user_id":"u-1"})");
            barePost(network, base, u"set_app_context"_s, context);
            barePost(network, base, u"get_bulletin_signed_upload_url_professeur"_s, R"({"p_storage_path":"bench/c/x.pdf"})");
        }
        QFile body(file.path);
        if (!body.open(QIODevice::ReadOnly)) std::exit(1);
        QNetworkRequest request(QUrl(base + u"/storage/v1/object/upload/sign/floor/c-%1/"_s.arg(round) + file.name + u"?token=b"_s));
        request.setRawHeader("Content-Type", "application/pdf");
        request.setRawHeader("Authorization", "Bearer tok");
        request.setRawHeader("x-upsert", "true");
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        QNetworkReply* reply = network.sendCustomRequest(request, "PUT", &body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished()) loop.exec();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->readAll();
        delete reply;
        if (status != 200) {
            std::fprintf(stderr, "bench: a floor PUT answered %d\n", status);
            std::exit(1);
        }
        if (withCalls) {
            barePost(network, base, u"set_app_context"_s, context);
            barePost(network, base, u"import_report_card"_s, R"({"p_class_id":"c","p_file_name":")" + file.name.toUtf8() + R"("})");
        }
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    const long peak = statusKb("VmHWM");
    return {ms, double(peak - before) / 1024.0};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0.0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 7;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));

    // The stand-in, in a process of its own (started before any thread of this one).
    const int port = freePort();
    const pid_t server = ::fork();
    if (server == 0) {
        dev::DevBackend backend;
        backend.setScenario(dev::DevJson::parse(kScenario));
        backend.serveForever(port, "127.0.0.1");
        std::_Exit(0);
    }
    for (int i = 0; i < 500 && !accepts(port); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));

    QCoreApplication app(argc, argv);
    const QString base = u"http://127.0.0.1:%1"_s.arg(port);
    BackendClient::instance().initialize(base, u"bench-anon-key"_s);
    Env::loadFromText(u"SUPABASE_URL="_s + base + u"\nSUPABASE_ANON_KEY=bench-anon-key\n"_s);
    SecureStorageService::instance().setStoreForTesting(std::make_shared<SessionStore>());

    QTemporaryDir dir;
    const std::vector<PickedFile> files = makeFiles(dir);
    QNetworkAccessManager bare;

    ours(files, 0);
    floorPuts(bare, base, files, 0);
    floorPuts(bare, base, files, 0, true);
    std::vector<double> oursMs, floorMs, callsMs, oursPeak, floorPeak;
    for (int r = 1; r <= runs; ++r) {
        const Run o = ours(files, r);
        const Run f = floorPuts(bare, base, files, r);
        const Run c = floorPuts(bare, base, files, r, true);
        oursMs.push_back(o.ms);
        floorMs.push_back(f.ms);
        callsMs.push_back(c.ms);
        oursPeak.push_back(o.peakGrowthMb);
        floorPeak.push_back(f.peakGrowthMb);
        std::printf("run %2d: ours %8.1f ms (peak +%.2f MB)   floor %8.1f ms (peak +%.2f MB)   floor with the calls %8.1f ms\n",
                    r, o.ms, o.peakGrowthMb, f.ms, f.peakGrowthMb, c.ms);
    }

    std::printf("medians of %d runs, after one warm-up of each\n", runs);
    const double sentMb = double(kFiles) * double(kFileBytes) / (1024.0 * 1024.0);
    const double fileMb = double(kFileBytes) / (1024.0 * 1024.0);
    const double o = median(oursMs), f = median(floorMs);
    const double ratio = f > 0 ? o / f : 0.0;
    std::printf("record: %-40s ours %9.1f ms   floor %9.1f ms   ratio %.3f   (for the record: the calls are not in it)\n",
                "upload 40 x 1 MB against bare PUTs", o, f, ratio);
    // The same exchanges from the bare manager: the cost of this client apart from the calls every upload makes.
    const double c = median(callsMs);
    std::printf("figure: %-40s ours %9.1f ms   floor %9.1f ms   ratio %.3f   (goal <= %.2f)%s\n",
                "upload 40 x 1 MB against bare PUTs+calls", o, c, c > 0 ? o / c : 0.0, kTimeGoal,
                c > 0 && o / c <= kTimeGoal ? "" : "  NOT MET");
    const double peakGoal = kPeakGoalFiles * fileMb;
    // Ours is judged; the floor's is printed for the record.
    auto peakLine = [&](const char* who, double mb) {
        const std::string label = std::string("peak resident growth, ") + who;
        const bool judged = std::strcmp(who, "ours") == 0;
        std::printf("%s: %-40s %-4s %9.2f MB   sent  %9.2f MB   ratio %.3f   (goal <= %.2f MB: one file)%s\n",
                    judged ? "figure" : "record", label.c_str(), who, mb, sentMb, mb / sentMb, peakGoal,
                    !judged || mb <= peakGoal ? "" : "  NOT MET");
    };
    peakLine("ours", median(oursPeak));
    peakLine("floor", median(floorPeak));

    BackendClient::instance().network().clearConnectionCache();
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
    return 0;
}
