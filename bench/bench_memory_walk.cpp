// Memory that does not come back: the real main window in a process of its own against the stand-in backend's
// demo school (served from the driver's process, so that only the app's memory is read), its resident memory
// (Rss) read after each of three repeated walks, each against the same walk's
// first time (the floor: what the app holds once everything has been built once).
//   - every role's home and each of its tabs (wide layout, 1280 x 720), the whole walk done twice;
//   - a page pushed over the director's home (the discipline history) and popped, ten times;
//   - the tabs of the teacher's home in the narrow layout (600 x 900, only the page in view exists), all of
//     them in turn, ten times.
// Each figure: Rss after the repeats against Rss after the first time; the goal is a growth of 2 % at most.
// Memory is read after the QML garbage collector and the deferred deletions have run, and after the heap has
// handed its free pages back (malloc_trim), so what is counted is what is still held.
// The program runs the walks in a fresh child process of its own, N times back to back, each against a fresh
// stand-in served by the driver, and prints the medians.
//   bench_memory_walk [--runs N] [--settle MS]   (N: 5 by default; MS: time left to each screen to load and
//                                                 draw, 500 by default)
#include "consent/consent_gate_host.h"
#include "dev_backend.h"
#include "first_frame_probe.h"
#include "models/user_session.h"
#include "platform/backend_client.h"
#include "platform/preferences_store.h"
#include "routing/page_stack.h"
#include "routing/router.h"
#include "services/auth_notifier.h"
#include "services/session_service.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <vector>
#include <malloc.h>

using namespace tavrin;

namespace {

int s_settleMs = 500;
constexpr double kGoal = 1.02;  // the growth after the repeats against the first time

UserSession demoUser(const char* userId, const char* role, const char* name, const char* matricule) {
    UserSession s;
    s.schoolId = QStringLiteral("5c2e9f0a-0d6b-4e43-9a59-000000000001");
    s.userId = QString::fromLatin1(userId);
    s.role = QString::fromLatin1(role);
    s.fullName = QString::fromUtf8(name);
    s.schoolName = QStringLiteral("Complexe Scolaire Démo");
    s.matricule = QString::fromLatin1(matricule);
    return s;
}

// The demo school's six accounts, one per role.
const std::vector<UserSession>& demoUsers() {
    static const std::vector<UserSession> users{
        demoUser("5c2e9f0a-0d6b-4e43-9a59-100000000002", "Professeur", "Kabila Jean", "PROF001"),
        demoUser("5c2e9f0a-0d6b-4e43-9a59-100000000001", "Parent", "Mukendi Grace", "PAR001"),
        demoUser("5c2e9f0a-0d6b-4e43-9a59-100000000003", "Surveillant", "Ilunga Pierre", "SURV001"),
        demoUser("5c2e9f0a-0d6b-4e43-9a59-100000000004", "Directeur_Discipline", "Tshisekedi Marie", "DIR001"),
        demoUser("5c2e9f0a-0d6b-4e43-9a59-100000000005", "Secretaire_Prefet", "Mbuyi Claire", "SEC001"),
        demoUser("5c2e9f0a-0d6b-4e43-9a59-100000000006", "Caissier", "Kasongo Paul", "CAIS001"),
    };
    return users;
}

// Runs the event loop for `ms`.
void settle(int ms = s_settleMs) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Rss in MiB of what the process still holds.
double heldRssMb(QQmlEngine& engine) {
    for (int i = 0; i < 3; ++i) {
        engine.collectGarbage();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    malloc_trim(0);
    long rss = 0, pss = 0;
    bench::readRollup(rss, pss);
    return double(rss) / 1024.0;
}

// The shown role frame (AdaptiveShell): the visible item with a tap(int) signal and a "pages" list.
QQuickItem* shownFrame(QQuickItem* root) {
    if (!root || !root->isVisible()) return nullptr;
    const QMetaObject* mo = root->metaObject();
    if (mo->indexOfSignal("tap(int)") >= 0 && mo->indexOfProperty("pages") >= 0) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = shownFrame(child)) return found;
    return nullptr;
}

bool signIn(const UserSession& user) {
    try {
        auto saving = SessionService::instance().save(user);
        QCoro::waitFor(std::move(saving));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "the secure store failed: %s\n", e.what());
        return false;
    }
    AuthNotifier::instance().updateSession(user);
    Router::instance().go(Router::homeRouteFor(user.role));
    return true;
}

// Every tab of the shown role frame, in order, then back to the first. The frame is looked up again before
// each tap: a new location or layout replaces it.
int walkTabs(QQuickWindow* window) {
    QQuickItem* frame = nullptr;
    for (int i = 0; i < 50 && !(frame = shownFrame(window->contentItem())); ++i) settle(100);
    if (!frame) return 0;
    const int count = frame->property("count").toInt();
    for (int tab = 0; tab <= count; ++tab) {
        frame = shownFrame(window->contentItem());
        if (!frame) break;
        QMetaObject::invokeMethod(frame, "tap", Q_ARG(int, tab % std::max(1, count)));
        settle();
    }
    return count;
}

bool walkRoles(QQuickWindow* window, int& tabs) {
    tabs = 0;
    for (const UserSession& user : demoUsers()) {
        if (!signIn(user)) return false;
        settle();
        tabs += walkTabs(window);
    }
    return true;
}

// One child's figures: "walk-sample: after first after first after first".
void sample(double a, double b, double c, double d, double e, double f) {
    std::printf("walk-sample: %.3f %.3f %.3f %.3f %.3f %.3f\n", a, b, c, d, e, f);
    std::fflush(stdout);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}


}  // namespace

// The driver: runs the child N times and prints the medians of its figures (each ratio's median, with the
// medians of Rss for the record).
int drive(int runs, const QStringList& childArguments) {
    std::vector<std::vector<double>> columns(6);
    std::vector<std::vector<double>> ratios(3);
    for (int run = 0; run < runs; ++run) {
        dev::DevBackend server;
        server.loadScenarioFile(TAVRIN_SOURCE_DIR "/devbackend/scenarios/demo.json");
        server.start();
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    QStringList(childArguments) << QStringLiteral("--backend") << QString::fromStdString(server.baseUrl()));
        // The stand-in answers on its own threads while the driver waits.
        const bool finished = child.waitForFinished(600000);
        server.stop();
        if (!finished || child.exitCode() != 0) {
            std::fprintf(stderr, "bench_memory_walk: run %d failed\n%s\n", run + 1,
                         child.readAllStandardOutput().constData());
            return 1;
        }
        const QByteArray out = child.readAllStandardOutput();
        if (run == 0 && out.indexOf("walk: ") >= 0) std::printf("%s\n", out.mid(out.indexOf("walk: ")).split('\n').value(0).constData());
        const int at = out.indexOf("walk-sample: ");
        if (at < 0) return 1;
        const QList<QByteArray> values = out.mid(at + 13).split('\n').value(0).split(' ');
        if (values.size() < 6) return 1;
        for (int i = 0; i < 6; ++i) columns[size_t(i)].push_back(values[i].toDouble());
        for (int i = 0; i < 3; ++i) ratios[size_t(i)].push_back(values[2 * i].toDouble() / values[2 * i + 1].toDouble());
        std::printf("run %d: growth %.3f %.3f %.3f\n", run + 1, ratios[0].back(), ratios[1].back(), ratios[2].back());
    }
    std::printf("memory walk: %d runs, each in a fresh process\n", runs);
    const char* names[] = {"Rss, second walk of every home and tab", "Rss, a pushed page popped ten times",
                           "Rss, narrow tabs switched ten times"};
    for (int i = 0; i < 3; ++i) {
        const double ratio = median(ratios[size_t(i)]);
        std::printf("figure: %-38s ours %8.2f MiB   floor %8.2f MiB   ratio %.3f   (goal <= %.2f)%s\n", names[i],
                    median(columns[size_t(2 * i)]), median(columns[size_t(2 * i + 1)]), ratio, kGoal,
                    ratio <= kGoal ? "" : "  NOT MET");
    }
    return 0;
}

int main(int argc, char** argv) {
    {
        bool child = false;
        int runs = 5;
        QStringList childArguments{QStringLiteral("--child")};
        for (int i = 1; i < argc; ++i) {
            const QByteArray a(argv[i]);
            if (a == "--child") child = true;
            else if (a == "--runs" && i + 1 < argc) runs = std::max(1, QByteArray(argv[++i]).toInt());
            else if (a == "--settle" && i + 1 < argc) childArguments << QStringLiteral("--settle") << QString::fromLocal8Bit(argv[++i]);
        }
        if (!child) {
            QCoreApplication driver(argc, argv);
            return drive(runs, childArguments);
        }
    }
    // The app's folders in a fresh place: its stores start empty.
    QTemporaryDir home;
    for (const char* var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        const QString path = home.path() + QLatin1Char('/') + QString::fromLatin1(var);
        QDir().mkpath(path);
        qputenv(var, path.toLocal8Bit());
    }
    QCoreApplication::setOrganizationName(QStringLiteral("tavrinapp"));
    QCoreApplication::setApplicationName(QStringLiteral("tavrinapp_ostra"));
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    const QStringList args = app.arguments();
    QString backend;
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--settle")) s_settleMs = std::max(100, args[++i].toInt());
        else if (args[i] == QLatin1String("--backend")) backend = args[++i];
    }
    if (backend.isEmpty()) return 1;
    BackendClient::instance().initialize(backend, QStringLiteral("demo-public-key"));

    const std::vector<UserSession>& users = demoUsers();
    if (!signIn(users.front())) return 1;
    QCoro::waitFor(Router::instance().build());
    ConsentGateHostState::instance().start(true);

    int status = 0;
    {
        QQmlApplicationEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Tavrin/window/Main.qml")));
        if (engine.rootObjects().isEmpty()) return 1;
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
        if (!window) return 1;
        for (int i = 0; i < 100 && !window->isExposed(); ++i) settle(100);
        window->resize(1280, 720);
        settle();

        // Every role's home and tabs, twice.
        int tabs = 0;
        if (!walkRoles(window, tabs)) return 1;
        const double firstWalk = heldRssMb(engine);
        if (!walkRoles(window, tabs)) return 1;
        const double secondWalk = heldRssMb(engine);
        std::printf("walk: %zu roles, %d tabs in all, each walk from the teacher's home to the cashier's\n",
                    users.size(), tabs);

        // A page pushed over the director's home and popped: once, then ten times.
        if (!signIn(users[3])) return 1;
        settle();
        const QUrl pushed = PageStack::modulePage(QStringLiteral("screens/shared/DisciplineHistoryScreen.qml"));
        auto pushPop = [&] {
            PageStack::instance().push(pushed, {});
            settle();
            PageStack::instance().pop();
            settle(400);  // the pop transition ends
        };
        pushPop();
        const double firstPush = heldRssMb(engine);
        for (int i = 0; i < 10; ++i) pushPop();
        const double tenthPush = heldRssMb(engine);

        // The teacher's tabs in the narrow layout: once, then ten times.
        if (!signIn(users.front())) return 1;
        window->resize(600, 900);
        settle();
        walkTabs(window);
        const double firstNarrow = heldRssMb(engine);
        for (int i = 0; i < 10; ++i) walkTabs(window);
        sample(secondWalk, firstWalk, tenthPush, firstPush, heldRssMb(engine), firstNarrow);
        if (PageStack::instance().depth() != 0) status = 1;
    }
    try {
        auto clearing = SessionService::instance().clear();
        QCoro::waitFor(std::move(clearing));
    } catch (...) {
    }
    closePreferences();  // while the database layer still exists (not in the exit handlers)
    return status;
}
