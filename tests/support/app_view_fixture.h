#pragma once
// The fixture of the view tests that open the whole app: the real main window on the real display against the
// demo school of the local stand-in backend, either on the sign-in screen (signed in through it) or with a
// stored session on that role's home, and the finders the tests share.
#include "consent/consent_gate_host.h"
#include "core/utils/notice_host.h"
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
#include "support/view_harness.h"

#include "dev_backend.h"

#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <memory>

namespace tavrin::test {

// A link that stays up.
class SteadyLink : public LinkMonitor {
public:
    QCoro::Task<LinkTypes> currentLinks() override {
        LinkTypes links{LinkType::Wifi};
        co_return links;
    }
};

// The first visible item of `root`'s visual tree named `objectName`.
inline QQuickItem* findShown(QQuickItem* root, const QString& objectName) {
    if (!root || !root->isVisible()) return nullptr;
    if (root->objectName() == objectName) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findShown(child, objectName)) return found;
    return nullptr;
}

// The first visible item whose "text" is `text` and that can be clicked.
inline QQuickItem* findClickable(QQuickItem* root, const QString& text) {
    if (!root || !root->isVisible()) return nullptr;
    if (root->property("text").toString() == text && root->metaObject()->indexOfSignal("clicked()") >= 0) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findClickable(child, text)) return found;
    return nullptr;
}

// The first visible item whose "text" is `text`.
inline QQuickItem* findText(QQuickItem* root, const QString& text) {
    if (!root || !root->isVisible()) return nullptr;
    if (root->property("text").toString() == text) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findText(child, text)) return found;
    return nullptr;
}

// The labels of a shell frame's navigation items, in order; false when an item's icon changes with its state.
inline QStringList itemLabels(QQuickItem* frame, bool* sameIcons) {
    QStringList labels;
    *sameIcons = true;
    for (const QVariant& item : frame->property("items").toList()) {
        const QVariantMap map = item.toMap();
        labels << map.value(QStringLiteral("label")).toString();
        if (map.value(QStringLiteral("icon")) != map.value(QStringLiteral("activeIcon"))) *sameIcons = false;
    }
    return labels;
}

// The texts of every visible item of `root`'s tree named `objectName`, in tree order.
inline void shownTexts(QQuickItem* root, const QString& objectName, QStringList& out) {
    if (!root || !root->isVisible()) return;
    if (root->objectName() == objectName) out << root->property("text").toString();
    for (QQuickItem* child : root->childItems()) shownTexts(child, objectName, out);
}

// Scrolls the Flickable that holds `item` so that the item is in view.
inline void scrollIntoView(QQuickItem* item) {
    for (QQuickItem* p = item ? item->parentItem() : nullptr; p; p = p->parentItem()) {
        if (!p->inherits("QQuickFlickable")) continue;
        QQuickItem* content = p->property("contentItem").value<QQuickItem*>();
        const qreal top = item->mapToItem(content, QPointF(0, 0)).y();
        const qreal maxY = std::max<qreal>(0, p->property("contentHeight").toReal() - p->height());
        p->setProperty("contentY", std::clamp<qreal>(top - 16, 0, maxY));
        return;
    }
}

// How the app is opened.
struct AppViewOptions {
    QSize size{1280, 720};  // empty: the window keeps its own size
    QString route;          // the route the app must open on; empty: not checked
    std::optional<std::chrono::year_month_day> backendToday;  // the stand-in's today
    std::shared_ptr<LinkMonitor> link;                        // empty: a link that stays up
};

class AppViewFixture {
public:
    dev::DevBackend backend;
    std::shared_ptr<InMemoryPreferencesStore> prefs = std::make_shared<InMemoryPreferencesStore>();
    std::shared_ptr<InMemorySecureStore> secure = std::make_shared<InMemorySecureStore>();
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow* window = nullptr;

    QQuickItem* scene() const { return window->contentItem(); }
    QQuickItem* shown(const QString& name) const { return findShown(scene(), name); }
    QQuickItem* clickable(const QString& text) const { return findClickable(scene(), text); }
    // The texts of the shown items named `objectName`.
    QStringList texts(const QString& objectName) const {
        QStringList out;
        shownTexts(scene(), objectName, out);
        return out;
    }

    // The demo scenario, empty stores, no session: the app opens on the sign-in screen.
    void startApp(QSize size = {1280, 720}) {
        start(std::nullopt, {size, QStringLiteral("/auth/login"), {}, {}});
    }

    // The demo scenario with `sessionJson` stored as the signed-in user's session: the app opens on `route`.
    void startSignedIn(const QString& sessionJson, const QString& route, QSize size = {1280, 720}) {
        startSignedIn(sessionJson, {size, route, {}, {}});
    }
    void startSignedIn(const QString& sessionJson, const AppViewOptions& options) {
        secure->entries.insert(QStringLiteral("user_session"), sessionJson);
        start(UserSession::fromJson(sessionJson), options);
    }

    void start(const std::optional<UserSession>& session, const AppViewOptions& options) {
        isolateAppFolders();
        captureQmlWarnings();
        backend.loadScenarioFile(qEnvironmentVariable("TAVRIN_TEST_SOURCE_DIR").toStdString() +
                                 "/devbackend/scenarios/demo.json");
        if (options.backendToday) backend.setToday(*options.backendToday);
        backend.start();
        BackendClient::instance().initialize(QString::fromStdString(backend.baseUrl()), QStringLiteral("demo-key"));
        setPreferencesForTesting(prefs);
        SecureStorageService::instance().setStoreForTesting(secure);
        ConnectivityService::instance().setMonitorForTesting(options.link ? options.link
                                                                          : std::make_shared<SteadyLink>());
        AuthNotifier::instance().updateSession(session);
        QCoro::waitFor(Router::instance().build());
        if (!options.route.isEmpty()) QCOMPARE(Router::instance().location(), options.route);

        ConsentGateHostState::instance().resetForTesting();
        ConsentGateHostState::instance().start(true);
        engine = std::make_unique<QQmlApplicationEngine>();
        prepareViewEngine(*engine);
        engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Tavrin/window/Main.qml")));
        QCOMPARE(engine->rootObjects().size(), 1);
        window = qobject_cast<QQuickWindow*>(engine->rootObjects().first());
        QVERIFY(window);
        if (!options.size.isEmpty()) window->resize(options.size);
        QVERIFY(QTest::qWaitForWindowExposed(window));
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
        backend.stop();
    }
};

}  // namespace tavrin::test
