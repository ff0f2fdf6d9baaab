/*
 * Drives the sign-in screen in the real application window, from an empty form to a signed-in home
 * page, a locked form and a refused account. Each test opens a new engine through openApp(), which
 * first resets the shared consent gate and router, then finds items by object name and acts on
 * them with clicks and keys. The fixture is shared by the tests and reset before each one; it
 * records the requests that the first test inspects. State that the screen must find at start,
 * such as a lockout, has to be stored before openApp().
 */
#include "kit/notice_host.h"
#include "routing/router.h"
#include "screens/auth/login_screen.h"
#include "screens/auth/sign_in_fixture.h"
#include "support/test_support.h"
#include "support/view_harness.h"
#include "consent/consent_gate_host.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTest>

using namespace tavrin;

class TestLoginScreenView : public QObject {
    Q_OBJECT
    std::unique_ptr<test::SignInFixture> m_fx;

    // The caller owns the engine and, through it, the window: both go when the test function
    // returns, even on a failed check. The gate and router outlive them, hence the resets here.
    std::unique_ptr<QQmlApplicationEngine> openApp() {
        ConsentGateHostState::instance().resetForTesting();
        ConsentGateHostState::instance().start(true);
        Router::instance().resetForTesting();
        QCoro::waitFor(Router::instance().build());
        auto engine = std::make_unique<QQmlApplicationEngine>();
        test::prepareViewEngine(*engine);
        engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Tavrin/window/Main.qml")));
        return engine;
    }
    // The item must not be null. A missing "text" property reads as an empty string, so a wrong
    // item shows up as a failed comparison.
    static QString textOf(QQuickItem* item) { return item->property("text").toString(); }
    // Types plain ASCII text, key by key, into the focused field.
    static void typeText(QWindow* window, const QString& text) {
        for (const QChar c : text) QTest::keyClick(window, c.toLatin1());
    }

private Q_SLOTS:
    void initTestCase() {
        test::isolateAppFolders();
        test::captureQmlWarnings();
        m_fx = std::make_unique<test::SignInFixture>();
    }
    void init() { m_fx->reset(); }
    void cleanupTestCase() { m_fx.reset(); }

    void typingAndPressingTheButtonSignsIn() {
        auto engine = openApp();
        QCOMPARE(engine->rootObjects().size(), 1);
        auto* window = qobject_cast<QQuickWindow*>(engine->rootObjects().first());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(Router::instance().location(), QStringLiteral("/auth/login"));
        QQuickItem* code = nullptr;
        // The assignment sits inside the polled condition so the lookup is repeated until the
        // screen exists. The other fields are then looked up once.
        QTRY_VERIFY((code = test::findItem(window, QStringLiteral("schoolCodeField"))));
        QQuickItem* matricule = test::findItem(window, QStringLiteral("matriculeField"));
        QQuickItem* password = test::findItem(window, QStringLiteral("passwordField"));
        QQuickItem* button = test::findItem(window, QStringLiteral("loginButton"));
        QVERIFY(matricule && password && button);

        // An empty form: the notice at the bottom of the window, no request.
        test::clickItem(button);
        QQuickItem* bar = test::findItem(window, QStringLiteral("noticeBar"));
        QVERIFY(bar);
        QTRY_VERIFY(bar->isVisible());
        QCOMPARE(textOf(test::findItem(window, QStringLiteral("noticeText"))),
                 QStringLiteral("Veuillez remplir tous les champs"));
        // Read after the notice is visible, when the click has been handled; an earlier look could
        // pass before the form had reacted.
        QVERIFY(m_fx->requests().empty());

        // Lower case typed in the code appears upper-cased at once.
        test::clickItem(code);
        typeText(window, QStringLiteral(" ecole1"));
        // The leading blank stays in the field: one blank and six letters put the cursor at 7, so
        // rewriting the text in upper case must not move it from the end.
        QCOMPARE(textOf(code), QStringLiteral(" ECOLE1"));
        QCOMPARE(code->property("cursorPosition").toInt(), 7);
        test::clickItem(matricule);
        typeText(window, QStringLiteral("PROF1 "));
        test::clickItem(password);
        typeText(window, QString::fromUtf8(test::kPassword));
        // 2 is TextInput.Password.
        QCOMPARE(password->property("echoMode").toInt(), 2);  // hidden
        test::screenshot(window, QStringLiteral("login_filled"));

        test::clickItem(button);
        // Signing in goes through a request and a route change, so it gets ten seconds instead of
        // the default five.
        QTRY_COMPARE_WITH_TIMEOUT(Router::instance().location(), QStringLiteral("/professeur/home"), 10000);
        QVERIFY(m_fx->lastTo("/functions/v1/login"));
        QTRY_VERIFY(!test::findItem(window, QStringLiteral("loginScreen")));
        TAVRIN_NO_QML_WARNINGS();
    }

    void lockedFormShowsTheMinutesAndDisablesTheButton() {
        // 300000 - 1000 leaves 299000 ms, or 4 min 59 s, and the label must still say 5 minutes,
        // so the remainder is rounded up. The label stays the same for almost another minute,
        // which absorbs the time spent opening the window.
        m_fx->prefs->set(LoginScreenState::lockoutUntilKey, Clock::instance().nowMs() + 5 * 60 * 1000 - 1000);
        auto engine = openApp();
        auto* window = qobject_cast<QQuickWindow*>(engine->rootObjects().first());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QQuickItem* button = nullptr;
        QTRY_VERIFY((button = test::findItem(window, QStringLiteral("loginButton"))));
        QVERIFY(!button->isEnabled());
        QQuickItem* line = test::findItem(window, QStringLiteral("lockoutLabel"));
        QVERIFY(line && line->isVisible());
        QCOMPARE(textOf(line), QStringLiteral("Trop de tentatives. Réessayez dans 5 minutes."));
        test::screenshot(window, QStringLiteral("login_locked"));
        TAVRIN_NO_QML_WARNINGS();
    }

    void blockedAccountShowsTheDialog() {
        auto engine = openApp();
        auto* window = qobject_cast<QQuickWindow*>(engine->rootObjects().first());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QQuickItem* screen = nullptr;
        QTRY_VERIFY((screen = test::findItem(window, QStringLiteral("loginScreen"))));
        // The fields are filled through the model, as typing is covered above; the button is still
        // clicked for real.
        auto* model = screen->property("loginModel").value<LoginScreenState*>();
        QVERIFY(model);
        model->setSchoolCode(QStringLiteral("ECOLE1"));
        model->setMatricule(QStringLiteral("BLOQ"));
        model->setPassword(QStringLiteral("x"));
        test::clickItem(test::findItem(window, QStringLiteral("loginButton")));
        // A dialog is a popup object and not a visual child of the screen, so it is searched for
        // in the QObject tree.
        QObject* dialog = screen->findChild<QObject*>(QStringLiteral("blockedDialog"));
        QVERIFY(dialog);
        // "opened" becomes true once the opening transition has ended, so the button isn't clicked
        // while the dialog is still moving.
        QTRY_VERIFY_WITH_TIMEOUT(dialog->property("opened").toBool(), 10000);
        QCOMPARE(dialog->property("title").toString(), QStringLiteral("Accès refusé"));
        test::screenshot(window, QStringLiteral("login_blocked"));
        QQuickItem* ok = test::findItem(window, QStringLiteral("blockedDialogOk"));
        // The button may be out of reach of the item search, so the dialog's own object tree is
        // tried next.
        if (!ok) ok = qobject_cast<QQuickItem*>(dialog->findChild<QObject*>(QStringLiteral("blockedDialogOk")));
        QVERIFY(ok);
        test::clickItem(ok);
        QTRY_VERIFY(!dialog->property("visible").toBool());
        TAVRIN_NO_QML_WARNINGS();
    }
};

QTEST_MAIN(TestLoginScreenView)
#include "tst_view_login_screen.moc"
