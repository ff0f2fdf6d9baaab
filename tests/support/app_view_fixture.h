#pragma once
// The fixture of the view tests that open the whole app: the real main window on the real display against the
// demo school of the local stand-in backend (or a scenario of the test's), either on the sign-in screen (signed
// in through it) or with a stored session on that role's home, opened again as another session if need be.
// The finders the view tests share are in view_finders.h.
#include "config/env_file.h"
#include "consent/consent_gate_host.h"
#include "core/clock.h"
#include "kit/notice_host.h"
#include "platform/backend_client.h"
#include "platform/link_monitor.h"
#include "platform/preferences_store.h"
#include "platform/secure_store.h"
#include "routing/page_stack.h"
#include "routing/router.h"
#include "services/auth_notifier.h"
#include "services/connectivity_service.h"
#include "services/secure_storage_service.h"
#include "support/in_memory_preferences_store.h"
#include "support/in_memory_secure_store.h"
#include "support/test_support.h"
#include "support/view_finders.h"
#include "support/view_harness.h"

#include "dev_backend.h"

#include <QDateTime>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTest>
#include <chrono>
#include <memory>
#include <optional>

namespace tavrin::test {

// A link that stays up. (Its answer is made afresh each time: QCoro 0.8 moves from co_return's value.)
class SteadyLink : public LinkMonitor {
public:
    QCoro::Task<LinkTypes> currentLinks() override {
        LinkTypes links{LinkType::Wifi};
        co_return links;
    }
};

// A link whose state the test sets: while `up` is false it answers "no link" (the change is not reported; the
// app sees it the next time it asks).
class SwitchLink : public LinkMonitor {
public:
    bool up = true;
    QCoro::Task<LinkTypes> currentLinks() override {
        LinkTypes links{up ? LinkType::Wifi : LinkType::None};
        co_return links;
    }
};

// How the app is opened.
struct AppViewOptions {
    QSize size{1280, 720};  // empty: the window keeps its own size
    QString route{};        // the route the app must open on; empty: not checked
    std::optional<std::chrono::year_month_day> backendToday{};  // the stand-in's today
    std::shared_ptr<LinkMonitor> link{};                        // empty: a link that stays up
    std::optional<dev::DevJson> scenario{};                     // the stand-in's scenario; empty: the demo's
    std::optional<QDateTime> clock{};  // the app clock's time from the start (a fake clock); empty: the real one
    // The stand-in is also the backend of the app's configuration: the app trusts its (http) addresses, the
    // signed storage addresses it gives included.
    bool configuredBackend = false;
};

class AppViewFixture {
public:
    dev::DevBackend backend;
    std::shared_ptr<InMemoryPreferencesStore> prefs = std::make_shared<InMemoryPreferencesStore>();
    std::shared_ptr<InMemorySecureStore> secure = std::make_shared<InMemorySecureStore>();
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow* window = nullptr;

    QQuickItem* scene() const { return window->contentItem(); }
    // Whether the page stack's transition is over: a click then lands on the page as it stands, not on one still
    // sliding in (on a loaded machine a transition can take far longer than its nominal time).
    bool stackSettled() const {
        const QObject* stack = window->findChild<QObject*>(QStringLiteral("routerStack"));
        return stack && !stack->property("busy").toBool();
    }
    QQuickItem* shown(const QString& name) const { return findShown(scene(), name); }
    QQuickItem* clickable(const QString& text) const { return findClickable(scene(), text); }
    // The texts of the shown items named `objectName`.
    QStringList texts(const QString& objectName) const {
        QStringList out;
        shownTexts(scene(), objectName, out);
        return out;
    }
    // The shown items named `objectName`.
    QList<QQuickItem*> every(const QString& objectName) const {
        QList<QQuickItem*> out;
        allShown(scene(), objectName, out);
        return out;
    }

    // The demo scenario, empty stores, no session: the app opens on the sign-in screen.
    void startApp(QSize size = {1280, 720}) {
        start(std::nullopt, {.size = size, .route = QStringLiteral("/auth/login")});
    }

    // The demo scenario with `sessionJson` stored as the signed-in user's session: the app opens on `route`.
    void startSignedIn(const QString& sessionJson, const QString& route, QSize size = {1280, 720}) {
        startSignedIn(sessionJson, {.size = size, .route = route});
    }
    void startSignedIn(const QString& sessionJson, const AppViewOptions& options) {
        secure->entries.insert(QStringLiteral("user_session"), sessionJson);
        start(UserSession::fromJson(sessionJson), options);
    }

    void start(const std::optional<UserSession>& session, const AppViewOptions& options) {
        startBackend(options);
        AuthNotifier::instance().updateSession(session);
        openWindow(options.route, options.size);
    }

    // Everything but the window: the clock, the stand-in started with its scenario and the app's client
    // pointed at it, the in-memory stores, the link. The app is opened later (reopenSignedIn).
    void startBackend(const AppViewOptions& options) {
        isolateAppFolders();
        captureQmlWarnings();
        if (options.clock) {
            Clock::instance().setFake(*options.clock);
            m_fakeClock = true;
        }
        if (options.scenario)
            backend.setScenario(*options.scenario);
        else
            backend.loadScenarioFile(qEnvironmentVariable("TAVRIN_TEST_SOURCE_DIR").toStdString() +
                                     "/devbackend/scenarios/demo.json");
        if (options.backendToday) backend.setToday(*options.backendToday);
        backend.start();
        const QString url = QString::fromStdString(backend.baseUrl());
        BackendClient::instance().initialize(url, kAnonKey);
        if (options.configuredBackend)
            Env::loadFromText(QStringLiteral("SUPABASE_URL=") + url + QStringLiteral("\nSUPABASE_ANON_KEY=") + kAnonKey +
                              QStringLiteral("\n"));
        setPreferencesForTesting(prefs);
        SecureStorageService::instance().setStoreForTesting(secure);
        ConnectivityService::instance().setMonitorForTesting(options.link ? options.link
                                                                          : std::make_shared<SteadyLink>());
    }

    // Closes the app's window and opens the app again with `sessionJson` as the stored session, the routes
    // built again for it: the app opens on `route`. The stand-in, the stores and the clock stay.
    void reopenSignedIn(const QString& sessionJson, const QString& route, QSize size = {}) {
        engine.reset();
        window = nullptr;
        secure->entries.insert(QStringLiteral("user_session"), sessionJson);
        AuthNotifier::instance().updateSession(UserSession::fromJson(sessionJson));
        Router::instance().resetForTesting();
        openWindow(route, size);
    }

    // Types the school code, the matricule and the password into the sign-in screen and presses its button.
    void signIn(const QString& code, const QString& matricule, const QString& password) {
        QQuickItem* field = nullptr;
        QTRY_VERIFY((field = findItem(window, QStringLiteral("schoolCodeField"))));
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        const std::pair<const char*, QString> entries[] = {
            {"schoolCodeField", code}, {"matriculeField", matricule}, {"passwordField", password}};
        for (const auto& [name, text] : entries) {
            QQuickItem* item = findItem(window, QString::fromLatin1(name));
            QVERIFY2(item, name);
            clickItem(item);
            for (const QChar c : text) QTest::keyClick(window, c.toLatin1());
        }
        clickItem(findItem(window, QStringLiteral("loginButton")));
    }

    // Clicks `item` once it has come to rest inside the window (a sheet slides in from the bottom).
    // An item taken out of the scene meanwhile (a layout rebuilt after a resize) fails the test, never crashes it.
    void clickInside(QQuickItem* item) {
        QPointer<QQuickItem> guarded(item);
        QVERIFY(guarded);
        QTRY_VERIFY(guarded && guarded->window() && QRect(QPoint(0, 0), window->size()).contains(centreOf(guarded)));
        QTest::qWait(350);
        QVERIFY(guarded && guarded->window());
        clickItem(guarded);
    }

    // Clicks the shown item named `name` once it has come to rest, looking it up again after the wait, so a
    // layout still settling from a resize is never clicked in its old form.
    void clickShown(const QString& name) {
        QQuickItem* item = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((item = shown(name)) && QRect(QPoint(0, 0), window->size()).contains(centreOf(item)),
                                 10000);
        QTest::qWait(350);
        QTRY_VERIFY((item = shown(name)) && QRect(QPoint(0, 0), window->size()).contains(centreOf(item)));
        clickItem(item);
    }

    void stop() {
        engine.reset();
        window = nullptr;
        // Closing the client's idle connections first lets the stand-in's workers end at once.
        BackendClient::instance().network().clearConnectionCache();
        backend.stop();
        if (m_fakeClock) Clock::instance().setReal();
        m_fakeClock = false;
    }

private:
    static inline const QString kAnonKey = QStringLiteral("demo-key");
    bool m_fakeClock = false;

    // The routes built for the session already set, the consent gate passed, Main.qml loaded and shown.
    void openWindow(const QString& route, QSize size) {
        QCoro::waitFor(Router::instance().build());
        if (!route.isEmpty()) QCOMPARE(Router::instance().location(), route);

        ConsentGateHostState::instance().resetForTesting();
        ConsentGateHostState::instance().start(true);
        engine = std::make_unique<QQmlApplicationEngine>();
        prepareViewEngine(*engine);
        engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Tavrin/window/Main.qml")));
        QCOMPARE(engine->rootObjects().size(), 1);
        window = qobject_cast<QQuickWindow*>(engine->rootObjects().first());
        QVERIFY(window);
        if (!size.isEmpty()) window->resize(size);
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
};

}  // namespace tavrin::test
