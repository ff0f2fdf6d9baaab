// Start-up and memory of the app against two floors in the same style, on the same display and renderer:
// the strict floor (a bare Qt Quick Controls window with one label) and the fair floor (the same screen in
// plain Qt Quick Controls, with no logic and no stores: the sign-in card, the consent card over it on a
// first launch, the same day's cards for the teacher's day; see floor_window.cpp). The goals are against
// the fair floor. Each run launches a fresh process with a fresh app data folder and reads the line
// its first-frame probe prints (TAVRIN_BENCH_FIRST_FRAME=1): the time from launch to the first frame of the
// first page, and Rss/Pss at that frame. The app runs in its benchmark host, tavrinapp_ostra_bench, which
// starts the real data/app.so as the launcher does and installs the probes. The three programs take turns
// so drift on the machine hits all of them.
// Three cases: a first launch (no stored consent), a returning user (consent stored, no session, never signed
// in), and the demo teacher (consent and session stored), whose memory is read at the first frame that shows
// the "Action" tab (chosen by the benchmark host as the home is shown) with its day loaded (TAVRIN_BENCH_DAY=1):
// the screen the fair floor draws; against the floors' first frames.
//   bench_first_frame [--runs N] [--app PATH] [--floor PATH] [--baseline PATH] [--shots DIR]
// --baseline PATH: another build of the app (its benchmark host) in the same turns, its figures printed
// after ours as "baseline" lines: before/after figures of a change, measured back to back.
// --shots DIR: one more launch of each program and case, grabbing its measured frame to DIR/<case>-<who>.png.
// --smaps DIR: one more launch of each program and case, copying its /proc/self/smaps at the measured frame
// to DIR/<case>-<who>.smaps (which mappings hold the memory).
// The app runs from its deployment folder (PATH, data/app.so, data/assets/.env); the .env is written here,
// pointing at the stand-in backend this program serves with the demo school.
#include "core/json.h"
#include "dev_backend.h"
#include "models/user_session.h"
#include "platform/preferences_store.h"
#include "screens/professeur/professeur_action_screen.h"
#include "services/secure_storage_service.h"
#include "services/session_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <string>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <utility>
#include <vector>

namespace {

enum class Case { FirstLaunch, ConsentStored, TeacherDay };

// The goals, against the fair floor: the first frame's time, memory at the first frame, memory after the
// teacher's day.
constexpr double kFirstFrameGoal = 1.10;
constexpr double kMemoryGoal = 1.05;
constexpr double kDayMemoryGoal = 1.10;

struct Sample {
    double ms = 0;
    double rssMb = 0;
    double pssMb = 0;
    QString label;
};

qint64 monotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// One launch; false when the probe line did not come within 60 s. The floor window always reports its
// first frame; the app its first frame, or the teacher's day.
bool launch(const QString& program, const QStringList& arguments, bool ours, Case what, Sample& out,
            QString& why, const QString& shot = {}, const QString& smaps = {}) {
    QTemporaryDir dataHome;
    if (what != Case::FirstLaunch) {
        // The app's store in the app data folder of this organisation and program name.
        tavrin::SqlitePreferencesStore store(dataHome.path() +
                                             QStringLiteral("/tavrinapp/tavrinapp_ostra/preferences.sqlite"));
        store.set(QStringLiteral("consent_accepted"), true);
        // A returning user's store as the first launch left it: made with the list of the keyring's keys started
        // empty (a sign-in wipes that list with the other preferences, so the teacher's store has none).
        if (what == Case::ConsentStored) tavrin::SecureStorageService::startEmptyIndex(store);
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const bool day = ours && what == Case::TeacherDay;
    env.insert(day ? QStringLiteral("TAVRIN_BENCH_DAY") : QStringLiteral("TAVRIN_BENCH_FIRST_FRAME"),
               QStringLiteral("1"));
    env.insert(QStringLiteral("TAVRIN_BENCH_QUIT"), QStringLiteral("1"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome.path());
    if (!shot.isEmpty()) env.insert(QStringLiteral("TAVRIN_BENCH_SHOT"), shot);
    if (!smaps.isEmpty()) env.insert(QStringLiteral("TAVRIN_BENCH_SMAPS"), smaps);
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(QFileInfo(program).absolutePath());
    const qint64 started = monotonicNs();
    process.start(program, arguments);
    static const QRegularExpression re(QStringLiteral(
        R"(tavrin-bench (first-frame|day) label=(\S+) elapsed_ms=\S+ monotonic_ns=(\d+) rss_kb=(-?\d+) pss_kb=(-?\d+))"));
    QByteArray output;
    QElapsedTimer timer;
    timer.start();
    bool found = false;
    while (!found && timer.elapsed() < 60000) {
        if (!process.waitForReadyRead(1000) && process.state() == QProcess::NotRunning) break;
        output += process.readAllStandardOutput();
        const auto m = re.match(QString::fromUtf8(output));
        if (m.hasMatch() && (m.captured(1) == QLatin1String("day")) == day) {
            found = true;
            out.label = m.captured(2);
            out.ms = double(m.captured(3).toLongLong() - started) / 1e6;
            out.rssMb = m.captured(4).toDouble() / 1024.0;
            out.pssMb = m.captured(5).toDouble() / 1024.0;
        }
    }
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
    if (!found) why = QString::fromUtf8(output + process.readAllStandardError()).right(2000);
    return found;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One line: ours, the fair floor, the ratio and its goal (NOT MET above it), then the strict floor and its
// ratio, for the record.
void figure(const std::string& name, const char* unit, double ours, double fair, double strict, double goal) {
    const double ratio = fair > 0 ? ours / fair : 0.0;
    std::printf("figure: %-38s ours %8.2f %s   fair floor %8.2f %s   ratio %.3f   (goal <= %.2f)%s   "
                "strict floor %8.2f %s   ratio %.3f\n",
                name.c_str(), ours, unit, fair, unit, ratio, goal, fair > 0 && ratio <= goal ? "" : "  NOT MET",
                strict, unit, strict > 0 ? ours / strict : 0.0);
}

// Today's lessons of the demo teacher (Kinshasa weekday), from the demo scenario's default week, as the fair
// floor's --lessons argument: "class|subject;class|subject".
QString demoLessons(int weekday) {
    QFile f(QStringLiteral(TAVRIN_SOURCE_DIR "/devbackend/scenarios/demo.json"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const tavrin::Json scenario = tavrin::Json::parse(f.readAll().toStdString(), nullptr, false);
    if (!scenario.is_object()) return {};
    const tavrin::Json body =
        scenario.value("procedures", tavrin::Json::object()).value("query_my_schedules", tavrin::Json::object())
            .value("body", tavrin::Json::array());
    QStringList out;
    for (const tavrin::Json& row : tavrin::professeur::ActionScreenState::lessonsOfDay(body, weekday)) {
        out.append(QString::fromStdString(row.value("class_name", std::string())) + QLatin1Char('|') +
                   QString::fromStdString(row.value("subject_name", std::string())));
    }
    return out.join(QLatin1Char(';'));
}

// The demo teacher's session, written through the app's own store into this session's keyring.
tavrin::UserSession demoTeacher() {
    tavrin::UserSession s;
    s.schoolId = QStringLiteral("5c2e9f0a-0d6b-4e43-9a59-000000000001");
    s.userId = QStringLiteral("5c2e9f0a-0d6b-4e43-9a59-100000000002");
    s.role = QStringLiteral("Professeur");
    s.fullName = QStringLiteral("Kabila Jean");
    s.schoolName = QStringLiteral("Complexe Scolaire Démo");
    s.matricule = QStringLiteral("PROF001");
    return s;
}

bool storeSession(const std::optional<tavrin::UserSession>& session) {
    try {
        auto& service = tavrin::SessionService::instance();
        QCoro::waitFor(session ? service.save(*session) : service.clear());
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "the secure store failed: %s\n", e.what());
        return false;
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString here = QCoreApplication::applicationDirPath();
    QString appProgram = QDir(here).absoluteFilePath(QStringLiteral("../tavrinapp_ostra_bench"));
    QString floorProgram = QDir(here).absoluteFilePath(QStringLiteral("floor_window"));
    int runs = 9;
    QString shots;
    QString smaps;
    QString baseline;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs")) runs = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--app")) appProgram = args[++i];
        else if (args[i] == QLatin1String("--floor")) floorProgram = args[++i];
        else if (args[i] == QLatin1String("--shots")) shots = QFileInfo(args[++i]).absoluteFilePath();
        else if (args[i] == QLatin1String("--smaps")) smaps = QFileInfo(args[++i]).absoluteFilePath();
        else if (args[i] == QLatin1String("--baseline")) baseline = QFileInfo(args[++i]).absoluteFilePath();
    }
    if (!shots.isEmpty()) QDir().mkpath(shots);
    if (!smaps.isEmpty()) QDir().mkpath(smaps);
    // Each program runs from its own folder.
    appProgram = QFileInfo(appProgram).absoluteFilePath();
    floorProgram = QFileInfo(floorProgram).absoluteFilePath();

    tavrin::dev::DevBackend server;
    server.loadScenarioFile(TAVRIN_SOURCE_DIR "/devbackend/scenarios/demo.json");
    server.start();
    // Each app's deployment folder reads the stand-in's address from its .env.
    for (const QString& program : {appProgram, baseline}) {
        if (program.isEmpty()) continue;
        const QString assets = QFileInfo(program).absolutePath() + QStringLiteral("/data/assets");
        QDir().mkpath(assets);
        QFile env(assets + QStringLiteral("/.env"));
        if (!env.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(env.fileName()));
            return 1;
        }
        env.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        env.write(QByteArray("SUPABASE_URL=") + server.baseUrl().c_str() +
                  "\nSUPABASE_ANON_KEY=demo-public-key\nFIREBASE_API_KEY_WINDOWS=\n");
        env.close();
    }

    std::printf("first frame: %d runs each (after one warm-up), fresh XDG_DATA_HOME, QPA %s\n", runs,
                qgetenv("QT_QPA_PLATFORM").isEmpty() ? "default" : qgetenv("QT_QPA_PLATFORM").constData());
    // First launch (no stored consent: the consent card over the sign-in screen), a returning user, then
    // the demo teacher's day. No session is stored for the first two.
    if (!storeSession(std::nullopt)) return 1;
    int status = 0;
    const int weekday = tavrin::professeur::ActionScreenState::kinshasaWeekday();
    for (const Case what : {Case::FirstLaunch, Case::ConsentStored, Case::TeacherDay}) {
        if (what == Case::TeacherDay && !storeSession(demoTeacher())) return 1;
        const char* caseName = what == Case::FirstLaunch ? "first-launch"
                             : what == Case::ConsentStored ? "consent-stored" : "teacher-day";
        // The fair floor of this case (the demo school is a primary school: the cards show attendance).
        const QStringList fairArguments =
            what == Case::FirstLaunch ? QStringList{QStringLiteral("--screen"), QStringLiteral("consent")}
          : what == Case::ConsentStored ? QStringList{QStringLiteral("--screen"), QStringLiteral("signin")}
          : QStringList{QStringLiteral("--screen"), QStringLiteral("day"), QStringLiteral("--lessons"),
                        demoLessons(weekday), QStringLiteral("--attendance")};
        struct Who {
            const char* name;
            QString program;
            QStringList arguments;
            bool ours;
            std::vector<double> ms, rss, pss;
        };
        std::vector<Who> who{{"app", appProgram, {}, true, {}, {}, {}},
                             {"fair-floor", floorProgram, fairArguments, false, {}, {}, {}},
                             {"strict-floor", floorProgram, {}, false, {}, {}, {}}};
        if (!baseline.isEmpty()) who.push_back({"baseline", baseline, {}, true, {}, {}, {}});
        QString label;
        for (int i = 0; i <= runs; ++i) {
            for (size_t turn = 0; turn < who.size(); ++turn) {
                Who& w = who[(turn + size_t(i)) % who.size()];  // each starts a round in turn
                Sample s;
                QString why;
                if (!launch(w.program, w.arguments, w.ours, what, s, why)) {
                    std::fprintf(stderr, "%s gave no %s line:\n%s\n", w.name,
                                 w.ours && what == Case::TeacherDay ? "day" : "first-frame", qPrintable(why));
                    storeSession(std::nullopt);
                    return 1;
                }
                if (i == 0) continue;  // warm-up: files in the page cache, fonts cache
                if (&w == &who[0]) label = s.label;
                w.ms.push_back(s.ms);
                w.rss.push_back(s.rssMb);
                w.pss.push_back(s.pssMb);
            }
        }
        // The extra launches: a screenshot, a memory map, of each program's measured frame.
        for (const auto& [folder, suffix] : {std::pair{shots, "png"}, std::pair{smaps, "smaps"}}) {
            if (folder.isEmpty()) continue;
            for (const Who& w : who) {
                Sample s;
                QString why;
                const QString file = QStringLiteral("%1/%2-%3.%4").arg(folder, QLatin1String(caseName),
                                                                      QLatin1String(w.name), QLatin1String(suffix));
                const bool shot = std::strcmp(suffix, "png") == 0;
                if (!launch(w.program, w.arguments, w.ours, what, s, why, shot ? file : QString(),
                            shot ? QString() : file))
                    std::fprintf(stderr, "no %s of %s: %s\n", suffix, w.name, qPrintable(why));
            }
        }
        const Who& ours = who[0];
        const Who& fair = who[1];
        const Who& strict = who[2];
        if (what == Case::TeacherDay) {
            std::printf("teacher's day (%s in Kinshasa%s): %s, %.0f ms from launch (fair floor's first frame "
                        "%.0f ms, strict floor's %.0f ms)\n",
                        qPrintable(QLocale(QLocale::English).dayName(weekday)),
                        weekday == 7 ? ": the demo week has no lessons on Sundays, the day shows none" : "",
                        qPrintable(label), median(ours.ms), median(fair.ms), median(strict.ms));
            figure("Rss after the teacher's day", "MiB", median(ours.rss), median(fair.rss), median(strict.rss),
                   kDayMemoryGoal);
            figure("Pss after the teacher's day", "MiB", median(ours.pss), median(fair.pss), median(strict.pss),
                   kDayMemoryGoal);
            if (who.size() > 3) {
                const Who& base = who[3];
                figure("baseline: Rss after the teacher's day", "MiB", median(base.rss), median(fair.rss),
                       median(strict.rss), kDayMemoryGoal);
                figure("baseline: Pss after the teacher's day", "MiB", median(base.pss), median(fair.pss),
                       median(strict.pss), kDayMemoryGoal);
            }
            if (!storeSession(std::nullopt)) status = 1;
            continue;
        }
        const char* when = what == Case::ConsentStored ? "consent stored" : "first launch";
        std::printf("app's first page (%s): %s\n", when, qPrintable(label));
        figure(std::string("first frame, ") + when, "ms", median(ours.ms), median(fair.ms), median(strict.ms),
               kFirstFrameGoal);
        figure(std::string("Rss at first frame, ") + when, "MiB", median(ours.rss), median(fair.rss),
               median(strict.rss), kMemoryGoal);
        figure(std::string("Pss at first frame, ") + when, "MiB", median(ours.pss), median(fair.pss),
               median(strict.pss), kMemoryGoal);
        if (who.size() > 3) {
            const Who& base = who[3];
            figure(std::string("baseline: first frame, ") + when, "ms", median(base.ms), median(fair.ms),
                   median(strict.ms), kFirstFrameGoal);
            figure(std::string("baseline: Rss at first frame, ") + when, "MiB", median(base.rss), median(fair.rss),
                   median(strict.rss), kMemoryGoal);
            figure(std::string("baseline: Pss at first frame, ") + when, "MiB", median(base.pss), median(fair.pss),
                   median(strict.pss), kMemoryGoal);
        }
    }
    server.stop();
    return status;
}
