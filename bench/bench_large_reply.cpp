// A 30 MiB reply read and decoded through the gateway (ApiClient::rpc: the context step, then the procedure,
// its JSON decoded into rows) from the stand-in on loopback (a program of its own), while a 1 ms timer measures the event loop: its
// longest gap between two ticks is the longest stall the window would see. The floor is the same bytes fetched
// with a bare QNetworkAccessManager and read whole at the end, nothing decoded. The decoded rows are kept until
// the measurement ends (what a screen does with them is its own cost). Goal: the longest stall under 100 ms,
// whatever the floor. Each case runs --runs times (default 3), alternating ours and the floor; the figure is the
// worst run.
#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/json.h"
#include "dev_backend.h"
#include "platform/backend_client.h"
#include "services/api_client.h"
#include "stall_meter.h"

using namespace tavrin;

namespace {

constexpr size_t kBodyBytes = size_t(30) << 20;

// Rows as a list procedure gives them, to 30 MiB.
std::string largeBody(size_t& rows) {
    std::string body = "[";
    rows = 0;
    char row[256];
    while (body.size() < kBodyBytes - 256) {
        const int n = std::snprintf(row, sizeof row,
                                    "%s{\"id\":\"p%zu\",\"student_name\":\"Élève Numéro %zu Kalala\",\"classe\":\"6e A\","
                                    "\"montant\":%zu.5,\"created_at\":\"2025-03-10T08:15:00.000000+01:00\"}",
                                    rows ? "," : "", rows, rows % 400, 1000 + rows % 9000);
        body.append(row, size_t(n));
        ++rows;
    }
    body += "]";
    return body;
}

struct Run {
    double longestStallMs = 0;
    double totalMs = 0;
    size_t rows = 0;  // rows decoded (ours), or bytes read (the floor)
};

// Runs `start` (which calls `done` once finished) on the event loop with the 1 ms timer going.
Run measure(const std::function<void(std::function<void(size_t)>)>& start) {
    Run run;
    QEventLoop loop;
    StallMeter stalls;
    bool finished = false;
    QTimer::singleShot(0, &loop, [&] {
        start([&](size_t count) {
            run.rows = count;
            run.totalMs = stalls.elapsedMs();
            finished = true;
            // A few more ticks after the end, then stop.
            QTimer::singleShot(20, &loop, &QEventLoop::quit);
        });
    });
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    stalls.start();
    loop.exec();
    stalls.stop();
    run.longestStallMs = stalls.longestMs();
    if (!finished) run.rows = 0;
    return run;
}

QCoro::Task<> viaGateway(UserSession session, std::shared_ptr<std::optional<Json>> keep, std::function<void(size_t)> done) {
    size_t count = 0;
    try {
        auto asking = ApiClient::instance().rpc(QStringLiteral("large_list"), Json::object(), session);
        *keep = co_await std::move(asking);
        count = (*keep)->is_array() ? (*keep)->size() : 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_large_reply: %s\n", e.what());
    }
    done(count);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int runs = 3;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i)
        if (args[i] == QStringLiteral("--runs")) runs = std::max(1, args[i + 1].toInt());

    size_t rows = 0;
    const std::string body = largeBody(rows);
    // The stand-in runs as a program of its own: its copies of the 30 MiB reply must not weigh on this process.
    QTemporaryDir folder;
    const QString scenario = folder.filePath(QStringLiteral("large.json"));
    {
        std::ofstream out(scenario.toStdString());
        out << dev::DevJson{{"procedures",
                             {{"set_app_context", {{"body", nullptr}}},
                              {"large_list", {{"raw", body}, {"content_type", "application/json; charset=utf-8"}}}}}}
                   .dump();
    }
    const int port = 54000 + int(QCoreApplication::applicationPid() % 1000);
    QProcess server;
    server.start(QStringLiteral(TAVRIN_BINARY_DIR "/devbackend/devbackend"),
                 {QStringLiteral("--scenario"), scenario, QStringLiteral("--port"), QString::number(port)});
    if (!server.waitForStarted()) {
        std::fprintf(stderr, "bench_large_reply: the stand-in did not start\n");
        return 1;
    }
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
    for (int i = 0; i < 200; ++i) {
        QTcpSocket probe;
        probe.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
        if (probe.waitForConnected(100)) break;
        QThread::msleep(50);
    }
    BackendClient::instance().initialize(base, QStringLiteral("public-key"));
    UserSession session;
    session.userId = QStringLiteral("u1");
    session.role = QStringLiteral("Caissier");
    session.schoolId = QStringLiteral("s1");

    QNetworkAccessManager bare;
    const QUrl bareUrl(base + QStringLiteral("/rest/v1/rpc/large_list"));

    Run ours, floor;
    bool complete = true;
    for (int r = 0; r < runs; ++r) {
        auto keep = std::make_shared<std::optional<Json>>();
        const Run o = measure([&](std::function<void(size_t)> done) { viaGateway(session, keep, std::move(done)); });
        keep.reset();  // the rows go after the measurement
        QByteArray kept;
        const Run f = measure([&](std::function<void(size_t)> done) {
            QNetworkRequest request(bareUrl);
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
            QNetworkReply* reply = bare.post(request, QByteArrayLiteral("{}"));
            QObject::connect(reply, &QNetworkReply::finished, reply, [reply, &kept, done] {
                kept = reply->readAll();
                reply->deleteLater();
                done(size_t(kept.size()));
            });
        });
        kept.clear();
        std::printf("run %d: longest stall %.1f ms through the gateway (%zu rows decoded in %.0f ms), %.1f ms bare "
                    "(%zu bytes in %.0f ms)\n",
                    r + 1, o.longestStallMs, o.rows, o.totalMs, f.longestStallMs, f.rows, f.totalMs);
        complete = complete && o.rows == rows && f.rows == body.size();
        ours.longestStallMs = std::max(ours.longestStallMs, o.longestStallMs);
        floor.longestStallMs = std::max(floor.longestStallMs, f.longestStallMs);
    }
    const bool met = complete && ours.longestStallMs < 100.0;
    std::printf("figure: longest event-loop stall, a 30 MiB reply read and decoded through the gateway   ours %7.1f ms   "
                "floor (bare fetch, nothing decoded) %7.1f ms   (goal < 100 ms)%s%s\n",
                ours.longestStallMs, floor.longestStallMs, met ? "" : "  NOT MET",
                complete ? "" : "   (a run did not read the whole reply)");
    server.terminate();
    server.waitForFinished(5000);
    return 0;
}
