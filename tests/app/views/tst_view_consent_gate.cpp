/*
 * Drives the consent gate through the real main window and through its state singleton, with
 * in-memory stores in place of the preferences and secure storage. The window tests load Main.qml
 * by way of openApp; the later ones call the gate's state directly. They share one preferences
 * store and process-wide singletons, and QTest runs them in declaration order, so each starts by
 * resetting the gate.
 */
#include "platform/preferences_store.h"
#include "platform/secure_store.h"
#include "routing/router.h"
#include "services/auth_notifier.h"
#include "services/secure_storage_service.h"
#include "support/await.h"
#include "support/in_memory_preferences_store.h"
#include "support/in_memory_secure_store.h"
#include "support/test_support.h"
#include "support/view_harness.h"
#include "consent/consent_gate_host.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QPointer>
#include <QTest>

using namespace tavrin;

class TestConsentGateView : public QObject {
    Q_OBJECT
    std::shared_ptr<InMemoryPreferencesStore> m_prefs = std::make_shared<InMemoryPreferencesStore>();

    // The gate's state is reset and started before the QML loads, so the first bindings already
    // see its answer. storedFlag goes to start() only and is not written to m_prefs. The caller
    // must keep the engine alive, as the window goes with it.
    std::unique_ptr<QQmlApplicationEngine> openApp(bool storedFlag) {
        ConsentGateHostState::instance().resetForTesting();
        ConsentGateHostState::instance().start(storedFlag);
        auto engine = std::make_unique<QQmlApplicationEngine>();
        test::prepareViewEngine(*engine);
        engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Tavrin/window/Main.qml")));
        return engine;
    }

private Q_SLOTS:
    void initTestCase() {
        test::isolateAppFolders();
        test::captureQmlWarnings();
        setPreferencesForTesting(m_prefs);
        SecureStorageService::instance().setStoreForTesting(std::make_shared<InMemorySecureStore>());
        // With no session the router settles on /auth/login, which the first test expects under
        // the gate.
        AuthNotifier::instance().updateSession(std::nullopt);
        test::await(Router::instance().build());
    }

    void firstRunShowsTheGateOverTheSignIn() {
        auto engine = openApp(false);
        QCOMPARE(engine->rootObjects().size(), 1);
        auto* window = qobject_cast<QQuickWindow*>(engine->rootObjects().first());
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(Router::instance().location(), QStringLiteral("/auth/login"));

        // A QPointer turns null when its item is destroyed, which is how the last check sees the
        // card released; a raw pointer would dangle.
        QPointer<QQuickItem> accept = test::findItem(window, QStringLiteral("consentAccept"));
        QQuickItem* tick = test::findItem(window, QStringLiteral("consentTick"));
        QVERIFY(accept && tick);
        QVERIFY(accept->isVisible());
        QVERIFY(!accept->isEnabled());

        // Pressing the disabled button does nothing.
        test::clickItem(accept);
        QVERIFY(ConsentGateHostState::instance().shown());

        // On, off, on: the button has to follow the tick both ways, and the last click leaves it
        // enabled for the acceptance.
        test::clickItem(tick);
        QTRY_VERIFY(accept->isEnabled());
        test::clickItem(tick);
        QTRY_VERIFY(!accept->isEnabled());
        test::clickItem(tick);
        QTRY_VERIFY(accept->isEnabled());
        test::screenshot(window, QStringLiteral("consent_gate"));

        test::clickItem(accept);
        QTRY_VERIFY(!ConsentGateHostState::instance().shown());
        // Compared without a retry: the flag has to be stored by the time the gate hides.
        QCOMPARE(m_prefs->getBool(QStringLiteral("consent_accepted")), std::optional<bool>(true));
        QTRY_VERIFY(!accept);  // the card is released once accepted
        TAVRIN_NO_QML_WARNINGS();
    }

    void nextStartShowsNoGate() {
        auto engine = openApp(true);
        auto* window = qobject_cast<QQuickWindow*>(engine->rootObjects().first());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(!ConsentGateHostState::instance().shown());
        // The card is not even built.
        QVERIFY(!test::findItem(window, QStringLiteral("consentCard")));
        QVERIFY(!test::findItem(window, QStringLiteral("consentAccept")));
        QVERIFY(test::findItem(window, QStringLiteral("loginScreen")));
    }

    // A flag stored by the time the gate starts its second read hides the gate.
    void secondReadHidesTheGate() {
        // The first test leaves this flag true in the shared store; still there, it could hide the
        // gate without the insert below.
        m_prefs->entries.remove(QStringLiteral("consent_accepted"));
        ConsentGateHostState::instance().resetForTesting();
        ConsentGateHostState::instance().start(false);
        QVERIFY(ConsentGateHostState::instance().shown());
        m_prefs->entries.insert(QStringLiteral("consent_accepted"), true);
        QTRY_VERIFY(!ConsentGateHostState::instance().shown());
    }

    void failedWriteKeepsTheGate() {
        m_prefs->entries.remove(QStringLiteral("consent_accepted"));
        m_prefs->setFailWrites(true);
        auto& gate = ConsentGateHostState::instance();
        gate.resetForTesting();
        gate.start(false);
        // Ticked first, so a missing tick cannot be what keeps the gate up.
        gate.setTicked(true);
        test::await(gate.acceptAsync());
        QVERIFY(gate.shown());
        m_prefs->setFailWrites(false);
    }
};

QTEST_MAIN(TestConsentGateView)
#include "tst_view_consent_gate.moc"
