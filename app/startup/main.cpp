// The app's entry point, called by the hosts through the engine layer.
#include "core/app_main.h"

#include "consent/consent_gate_host.h"
#include "core/clock.h"
#include "core/content_shown.h"
#include "kit/notice_host.h"
#include "platform/preferences_store.h"
#include "platform/qml_network.h"
#include "routing/router.h"
#include "startup/self_test.h"
#include "startup/startup.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickStyle>
#include <QQuickWindow>
#include <qcoro/qcorosignal.h>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <dlfcn.h>

namespace tavrin {

// The folder that holds this library (data/ in the deployment layout).
QString libraryFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&tavrin_app_main), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    return QCoreApplication::applicationDirPath();
}

QString assetFolder() {
    const QByteArray overridden = qgetenv("TAVRIN_ASSET_DIR");
    if (!overridden.isEmpty()) return QString::fromLocal8Bit(overridden);
    return libraryFolder() + QStringLiteral("/assets");
}

namespace {

void prepareEngine(QQmlEngine& engine) {
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // What a view fetches from an address follows the backend client's rules (no redirect, a size limit).
    static QmlNetworkFactory network;
    engine.setNetworkAccessManagerFactory(&network);
}

// Loads every QML file of the app once, checks it (icon names, accessible names) and checks that every
// route's page exists; used by CI.
int selfTest() {
    const selftest::Sandbox sandbox;
    if (!sandbox.ok()) {
        std::fprintf(stderr, "self-test: no temporary folder for the app's stores\n");
        return 1;
    }
    QQmlEngine engine;
    prepareEngine(engine);
    QList<QUrl> files;
    QDirIterator it(QStringLiteral(":/qt/qml/Tavrin"), {QStringLiteral("*.qml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) files.append(QUrl(QStringLiteral("qrc") + it.next()));
    std::sort(files.begin(), files.end());
    QList<QUrl> pages;
    for (const QString& route : Router::routes()) pages.append(Router::pageUrlFor(route));
    return selftest::run(engine, files, pages);
}

// Start-up, then the main window; runs on the event loop.
QCoro::Task<> bootSteps(QQmlApplicationEngine& engine, int& exitCode) {
    const QUrl mainUrl(QStringLiteral("qrc:/qt/qml/Tavrin/window/Main.qml"));
    // The window's QML compiles on the engine's loader thread while start-up waits on the stores, so the
    // load below finds it ready. It only compiles: no object is made before the load.
    auto warm = std::make_unique<QQmlComponent>(&engine, mainUrl, QQmlComponent::Asynchronous);
    const StartupResult result = co_await Startup::run(assetFolder() + QStringLiteral("/.env"));
    if (!result.started) {
        std::fprintf(stderr, "tavrinapp_ostra: %s\n", qPrintable(result.error));
        exitCode = 1;
        QCoreApplication::exit(1);
        co_return;
    }
    // French date and number formats. The engine loads the toolkit's French texts for its own controls
    // (the "qt" catalogue of the default locale) when it loads the window, so the locale is set first.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    ConsentGateHostState::instance().start(result.consentAccepted);
    // The first page is chosen before the window exists, so the window's first frame already shows it. (A
    // window shown first renders the progress page, and the store's answer waits behind that first, slow
    // frame.) The store read has its own time limit, as the session read before it.
    co_await Router::instance().build();
    // The first page compiles on the loader thread too, beside the window's QML (the window's stack makes
    // it from the same compiled unit).
    auto warmPage = std::make_unique<QQmlComponent>(&engine, Router::instance().pageUrl(),
                                                    QQmlComponent::Asynchronous);
    // A load that is still compiling would make the load below asynchronous: it has to be complete.
    while (warm->isLoading()) co_await qCoro(warm.get(), &QQmlComponent::statusChanged);
    while (warmPage->isLoading()) co_await qCoro(warmPage.get(), &QQmlComponent::statusChanged);
    engine.load(mainUrl);
    warm.reset();
    warmPage.reset();
    if (engine.rootObjects().isEmpty()) {
        std::fprintf(stderr, "tavrinapp_ostra: the main window could not be loaded\n");
        exitCode = 1;
        QCoreApplication::exit(1);
        co_return;
    }
    // The window shows the router's first page from its first frame on, and the lasting notice with it.
    const QString lasting = NoticeHost::instance().lastingMessage();
    if (!lasting.isEmpty()) ContentShownHook::instance().report(ContentShownHook::lastingNotice, lasting);
    ContentShownHook::instance().report(ContentShownHook::firstPage, Router::instance().location());
}

// Nobody awaits the start-up task, so a failure that leaves it would be lost and leave a process without a
// window: every failure ends the program here, with its reason.
QCoro::Task<> boot(QQmlApplicationEngine& engine, int& exitCode) {
    QString failure;
    try {
        auto steps = bootSteps(engine, exitCode);
        co_await std::move(steps);
        co_return;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    std::fprintf(stderr, "tavrinapp_ostra: the start-up failed: %s\n", qPrintable(failure));
    std::fflush(stderr);
    exitCode = 1;
    QCoreApplication::exit(1);
}

}  // namespace
}  // namespace tavrin

extern "C" TAVRIN_APP_EXPORT int tavrin_app_main(int argc, char** argv) {
    using namespace tavrin;
    static int s_argc = argc;
    QCoreApplication::setOrganizationName(QStringLiteral("tavrinapp"));
    QCoreApplication::setApplicationName(QStringLiteral("tavrinapp_ostra"));
    QGuiApplication app(s_argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));

    if (QCoreApplication::arguments().contains(QStringLiteral("--self-test"))) {
        return selfTest();  // its sandbox closes the preferences database the pages open
    }

    QQmlApplicationEngine engine;
    prepareEngine(engine);
    int exitCode = 0;

    std::optional<QCoro::Task<>> task;
    QMetaObject::invokeMethod(&app, [&]() { task.emplace(boot(engine, exitCode)); }, Qt::QueuedConnection);
    const int rc = app.exec();
    // The preferences database closes while the database layer still exists (not in the exit handlers).
    closePreferences();
    return exitCode != 0 ? exitCode : rc;
}
