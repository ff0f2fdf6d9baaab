// The splash, the account screen and the profile under a real display: what they show, and that their
// controls reach their models.
#include "kit/notice_host.h"
#include "platform/preferences_store.h"
#include "platform/secure_store.h"
#include "routing/router.h"
#include "services/account_storage_service.h"
#include "services/auth_notifier.h"
#include "services/secure_storage_service.h"
#include "services/session_service.h"
#include "support/in_memory_preferences_store.h"
#include "support/in_memory_secure_store.h"
#include "support/test_support.h"
#include "support/view_harness.h"
#include "consent/consent_gate_host.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTest>

using namespace tavrin;

namespace {

// Builds a session whose school id is fixed to "s1", so the sessions of these tests differ in
// user, role, name, school name and matricule. Without the last argument the matricule stays
// nullopt.
UserSession person(const QString& id, const QString& role, const QString& name, const QString& school,
                   std::optional<QString> matricule = std::nullopt) {
    return UserSession{id, role, QStringLiteral("s1"), name, school, std::move(matricule)};
}

// The teacher used throughout. Several expectations hang on these values: the role leads to
// "/professeur/home", and "Jean-Paul Kabila" must give the initials "JK", so the hyphenated first
// name counts for one letter.
const UserSession kTeacher = person(QStringLiteral("u1"), QStringLiteral("Professeur"), QStringLiteral("Jean-Paul Kabila"),
                                    QStringLiteral("Collège Saint-Joseph"), QStringLiteral("PRF-0042"));

// A profile alone, and a profile as the last tab of a shell.
const QByteArray kProfileWindow = R"(
import QtQuick
import QtQuick.Controls
import Tavrin
ApplicationWindow {
    width: 1000
    height: 700
    visible: true
    ProfileScreen { objectName: "profile"; anchors.fill: parent }
    NoticeHostView { anchors.fill: parent }
}
)";

// Starts on index 1, so the profile is the page shown first. The shell reports a tap through onTap
// and follows win.index, which closes the loop between the two.
const QByteArray kShellWindow = R"(
import QtQuick
import QtQuick.Controls
import Tavrin
ApplicationWindow {
    id: win
    width: 1000
    height: 700
    visible: true
    property int index: 1
    AdaptiveShell {
        anchors.fill: parent
        currentIndex: win.index
        onTap: i => win.index = i
        items: [
            { icon: "home", activeIcon: "home", label: "Accueil" },
            { icon: "person_outline", activeIcon: "person", label: "Profil" }
        ]
        pages: [
            Component { Rectangle { color: AppTheme.background } },
            Component { ProfileScreen { objectName: "profile" } }
        ]
    }
}
)";

// An item by its name in the visual tree (list delegates and loaded pages are not QObject children).
QQuickItem* findVisual(QQuickItem* root, const QString& name) {
    // Depth first: an item is tested before its children, and the first match in childItems()
    // order wins. A null root gives null, which ends the search quietly and lets the window
    // overload pass one on.
    if (!root) return nullptr;
    if (root->objectName() == name) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findVisual(child, name)) return found;
    return nullptr;
}
QQuickItem* findVisual(QQuickWindow* window, const QString& name) {
    return findVisual(window ? window->contentItem() : nullptr, name);
}

}  // namespace

// Drives the real QML through mouse and keyboard, then checks both the screen and what lies behind
// it: the router's location, the secure store and the notifier's session. The account and splash
// tests load the whole application with openApp(); the profile tests load a small window through
// ViewHarness. Either way a test fills m_store first, because the screens take their accounts and
// session from it as they open.
class TestSharedScreensView : public QObject {
    Q_OBJECT
    std::shared_ptr<InMemorySecureStore> m_store;
    // Lives as long as the test object and is not renewed between tests, unlike m_store, so the
    // consent written in initTestCase() holds for them all.
    std::shared_ptr<InMemoryPreferencesStore> m_prefs = std::make_shared<InMemoryPreferencesStore>();

    // Starts the application afresh on process-wide singletons. The consent gate and the router
    // are reset because they keep their state from the previous test, and waitFor() blocks until
    // the router's coroutine has finished, so Main.qml loads against a built router. Stored
    // entries must be in place before the call. The caller owns the engine, and the window lives
    // no longer than it.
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
    // Null when the QML failed to load, when the root is not a window, or when the window is not
    // exposed in time. Callers check the result before sending any input, as clicks need an
    // exposed window.
    static QQuickWindow* windowOf(QQmlApplicationEngine& engine) {
        if (engine.rootObjects().isEmpty()) return nullptr;
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        return window && QTest::qWaitForWindowExposed(window) ? window : nullptr;
    }
    // An empty string means that no notice is on screen: a text left in a hidden bar does not
    // count.
    static QString noticeText(QQuickWindow* window) {
        QQuickItem* bar = test::findItem(window, QStringLiteral("noticeBar"));
        QQuickItem* text = test::findItem(window, QStringLiteral("noticeText"));
        return bar && bar->isVisible() && text ? text->property("text").toString() : QString();
    }

private Q_SLOTS:
    void initTestCase() {
        test::isolateAppFolders();
        test::captureQmlWarnings();
        // threeAccounts() closes its window for real. Without this line, closing the last window
        // would ask the application to quit while later tests still need it.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        m_prefs->entries.insert(QStringLiteral("consent_accepted"), true);
        setPreferencesForTesting(m_prefs);
    }

    // Runs before each test and each data row. The session, the notice and the collected QML
    // warnings are process-wide, so they are emptied here to keep one test's leftovers out of the
    // next. The new store is empty and has none of the failures an earlier test switched on.
    void init() {
        m_store = std::make_shared<InMemorySecureStore>();
        SecureStorageService::instance().setStoreForTesting(m_store);
        AuthNotifier::instance().updateSession(std::nullopt);
        NoticeHost::instance().clear();
        test::qmlWarnings().clear();
    }

    void threeAccounts() {
        // Accounts are stored but no session, which is what brings the start to the account
        // choice. The third name is made of spaces, and its account must still get a row.
        m_store->entries.insert(AccountStorageService::key,
                                AccountStorageService::encodeAccounts(
                                    {kTeacher,
                                     person(QStringLiteral("u2"), QStringLiteral("Secretaire_Prefet"),
                                            QStringLiteral("Marie Ilunga"), QStringLiteral("Lycée Bosangani")),
                                     person(QStringLiteral("u3"), QStringLiteral("Comptable"), QStringLiteral("   "),
                                            QStringLiteral("Institut Mokengeli"))}));
        auto engine = openApp();
        QQuickWindow* window = windowOf(*engine);
        QVERIFY(window);
        QCOMPARE(Router::instance().location(), QStringLiteral("/account-selection"));
        QQuickItem* list = nullptr;
        // The search sits inside the condition, so it is repeated on each try until the item
        // exists and is visible. The pointer then stays set for the lines below. The same form is
        // used throughout.
        QTRY_VERIFY((list = test::findItem(window, QStringLiteral("accountList"))) && list->isVisible());
        QTRY_COMPARE(list->property("count").toInt(), 3);
        QVERIFY(!test::findItem(window, QStringLiteral("emptyAccounts"))->isVisible());

        // Hovering the delete control shows its tooltip.
        QQuickItem* firstRow = nullptr;
        QTRY_VERIFY((firstRow = findVisual(list, QStringLiteral("account_0"))));
        // Searched from the first row, not from the window, since the name "deleteAccount" is not
        // tied to one row the way "account_0" is.
        QQuickItem* remove = findVisual(firstRow, QStringLiteral("deleteAccount"));
        QVERIFY(remove);
        // The row may still be settling into place after the page's entry: move again until it reports the hover.
        QTRY_VERIFY((QTest::mouseMove(window, test::centreOf(remove)), remove->property("hovered").toBool()));
        // Leaves the tooltip time to appear for the picture. No check reads the tooltip itself;
        // what is verified is the hover.
        QTest::qWait(700);
        test::screenshot(window, QStringLiteral("account_selection_three_accounts"));

        // The delete control asks first; "Annuler" keeps the account.
        test::clickItem(remove);
        QQuickItem* cancel = nullptr;
        QTRY_VERIFY((cancel = test::findItem(window, QStringLiteral("cancelButton"))) && cancel->isVisible());
        QTest::qWait(300);
        test::screenshot(window, QStringLiteral("account_selection_remove_dialog"));
        test::clickItem(cancel);
        QTRY_VERIFY(!cancel->isVisible());
        // Read after the dialog has gone, so the count reflects the outcome of the cancel and not
        // the state while the question was open.
        QCOMPARE(list->property("count").toInt(), 3);

        // Escape once: the notice; Escape again within 2 s: the window closes.
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_COMPARE(noticeText(window), QStringLiteral("Appuyez encore pour quitter l'application"));
        test::screenshot(window, QStringLiteral("account_selection_back_notice"));
        // One Escape must leave the window open. The steps between the two key presses have to
        // stay short, because the second one counts only within the 2 s.
        QVERIFY(window->isVisible());
        QTest::keyClick(window, Qt::Key_Escape);
        // The window can still be read after it closes, because the engine, still in scope, owns
        // it.
        QTRY_VERIFY(!window->isVisible());
        TAVRIN_NO_QML_WARNINGS();
    }

    void mouseBackButtonAndChoosingAnAccount() {
        m_store->entries.insert(AccountStorageService::key, AccountStorageService::encodeAccounts({kTeacher}));
        auto engine = openApp();
        QQuickWindow* window = windowOf(*engine);
        QVERIFY(window);
        QQuickItem* row = nullptr;
        QTRY_VERIFY((row = findVisual(window, QStringLiteral("account_0"))) && row->isVisible());
        // The click lands on the centre of the row on purpose: a row that reacted to any mouse
        // button would choose the account here, and the session check below would catch it.
        QTest::mouseClick(window, Qt::BackButton, {}, test::centreOf(row));
        QTRY_COMPARE(noticeText(window), QStringLiteral("Appuyez encore pour quitter l'application"));
        QVERIFY(!AuthNotifier::instance().session().has_value());  // the back button did not choose the row

        test::clickItem(row);
        QTRY_COMPARE(Router::instance().location(), QStringLiteral("/professeur/home"));
        // The whole JSON is compared, so the chosen account must be saved as the session with all
        // its fields unchanged.
        QCOMPARE(m_store->entries.value(SessionService::key), kTeacher.toJson());
        TAVRIN_NO_QML_WARNINGS();
    }

    void emptyCardLeadsToTheSignIn() {
        // The session is both stored and live, but the account list is not filled, so the screen
        // shows its empty card. The stored entry also gives the last check its meaning: it must be
        // gone after the click.
        m_store->entries.insert(SessionService::key, kTeacher.toJson());
        AuthNotifier::instance().updateSession(kTeacher);
        auto engine = openApp();
        QQuickWindow* window = windowOf(*engine);
        QVERIFY(window);
        // With a session the application does not have to start on this page, so the test goes
        // there itself.
        Router::instance().go(QStringLiteral("/account-selection"));
        QQuickItem* add = nullptr;
        QTRY_VERIFY((add = test::findItem(window, QStringLiteral("addAccount"))) && add->isVisible());
        QTest::qWait(400);
        test::screenshot(window, QStringLiteral("account_selection_empty"));
        test::clickItem(add);
        QTRY_COMPARE(Router::instance().location(), QStringLiteral("/auth/login"));
        QVERIFY(!m_store->entries.contains(SessionService::key));
        TAVRIN_NO_QML_WARNINGS();
    }

    void splash() {
        // The session is set in the notifier alone and the store stays empty. The splash must
        // still end at the sign-in, which shows that its destination follows the store.
        AuthNotifier::instance().updateSession(kTeacher);
        auto engine = openApp();
        QQuickWindow* window = windowOf(*engine);
        QVERIFY(window);
        Router::instance().go(QStringLiteral("/startup"));
        QQuickItem* logo = nullptr;
        QTRY_VERIFY((logo = test::findItem(window, QStringLiteral("startupLogo"))) && logo->isVisible());
        // The picture is taken 1.4 s after the logo is seen. The route then has up to 4 s more to
        // change, about 5.4 s in all.
        QTest::qWait(1400);
        test::screenshot(window, QStringLiteral("startup_splash"));
        // Nothing stored: the sign-in after the wait and the fade.
        QTRY_COMPARE_WITH_TIMEOUT(Router::instance().location(), QStringLiteral("/auth/login"), 4000);
        TAVRIN_NO_QML_WARNINGS();
    }

    // One width on each side of the 720 limit. Width and matricule change together, so a failing
    // row can be due to either.
    void profile_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("withMatricule");
        QTest::newRow("wide, matricule") << 1000 << true;
        QTest::newRow("narrow, no matricule") << 600 << false;
    }
    void profile() {
        QFETCH(int, width);
        QFETCH(bool, withMatricule);
        UserSession s = kTeacher;
        // An empty text, not nullopt: the optional still holds a value, and the row must be hidden
        // all the same.
        if (!withMatricule) s.matricule = QString();
        m_store->entries.insert(SessionService::key, s.toJson());
        test::ViewHarness harness;
        // The row's width is handed over with the QML and takes the place of the 1000 written
        // there.
        QQuickWindow* window = harness.load(kProfileWindow, {{QStringLiteral("width"), width}});
        QVERIFY(window);
        QQuickItem* button = nullptr;
        QTRY_VERIFY((button = harness.find(QStringLiteral("logoutButton"))) && button->isVisible());
        // isVisible() also depends on the parents. Waiting for the button first makes sure the
        // page is up, so a hidden row here is hidden for its own reason.
        QCOMPARE(harness.find(QStringLiteral("matriculeRow"))->isVisible(), withMatricule);
        QVERIFY(harness.find(QStringLiteral("schoolRow"))->isVisible());
        QCOMPARE(harness.find(QStringLiteral("profileInitials"))->property("text").toString(), QStringLiteral("JK"));
        QTRY_VERIFY(harness.find(QStringLiteral("profileAppBar"))->isVisible());
        auto* scroller = harness.find(QStringLiteral("profileScroller"));
        // Narrow pages can be dragged and wide ones cannot: 600 gives true, 1000 gives false.
        QTRY_COMPARE(scroller->property("interactive").toBool(), width < 720);
        if (width >= 720) {
            // The button sits at the bottom of the page.
            const QPointF bottom = button->mapToScene(QPointF(0, button->height()));
            // In the window of height 700 the lower edge of the button must lie beyond 660. The
            // message prints the actual position.
            QVERIFY2(bottom.y() > window->height() - 40, qPrintable(QString::number(bottom.y())));
        }
        test::screenshot(window, QStringLiteral("profile_%1").arg(width));

        // A failing store: the notice, and the button can be pressed again.
        m_store->failRemoves = true;
        test::clickItem(button);
        // The text is read from the NoticeHostView that kProfileWindow places over the profile.
        QTRY_COMPARE(noticeText(window), QStringLiteral("Impossible de se déconnecter"));
        QVERIFY(button->isEnabled());
        // A logout that fails must not lose the session: the entry is still in the store.
        QVERIFY(m_store->entries.contains(SessionService::key));
        TAVRIN_NO_QML_WARNINGS();
    }

    void profileWithoutSession() {
        test::ViewHarness harness;
        // init() left the store empty, so the profile finds no session to show.
        QQuickWindow* window = harness.load(kProfileWindow);
        QVERIFY(window);
        QQuickItem* missing = nullptr;
        QTRY_VERIFY((missing = harness.find(QStringLiteral("sessionMissing"))) && missing->isVisible());
        // The bar and the button exist in this state too, but hidden; the message takes their
        // place.
        QVERIFY(!harness.find(QStringLiteral("profileAppBar"))->isVisible());
        QVERIFY(!harness.find(QStringLiteral("logoutButton"))->isVisible());
        TAVRIN_NO_QML_WARNINGS();
    }

    // The last tab of a shell: the profile fills the page area beside the rail, or above the bottom bar.
    void profileAsTheLastTab_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("rail") << 1000;
        QTest::newRow("bottom bar") << 600;
    }
    void profileAsTheLastTab() {
        QFETCH(int, width);
        m_store->entries.insert(SessionService::key, kTeacher.toJson());
        test::ViewHarness harness;
        QQuickWindow* window = harness.load(kShellWindow, {{QStringLiteral("width"), width}});
        QVERIFY(window);
        QQuickItem* button = nullptr;
        // Once the button is visible the page has been loaded, so the profile around it can be
        // looked up without another wait.
        QTRY_VERIFY((button = findVisual(window, QStringLiteral("logoutButton"))) && button->isVisible());
        QQuickItem* profile = findVisual(window, QStringLiteral("profile"));
        // Gives the rectangle in scene coordinates, where the window's content starts at 0,0, so
        // items at different depths can be compared with each other and with the window.
        const auto sceneRect = [](QQuickItem* item) {
            return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        };
        const QRectF windowRect(0, 0, window->width(), window->height());
        // Retried while the layout settles, with half a pixel of tolerance on each side for
        // rounding. The message shows the last rectangle as "x,y widthxheight".
        QTRY_VERIFY2(windowRect.adjusted(-0.5, -0.5, 0.5, 0.5).contains(sceneRect(profile)),
                     qPrintable(QStringLiteral("%1,%2 %3x%4").arg(sceneRect(profile).x()).arg(sceneRect(profile).y())
                                    .arg(sceneRect(profile).width()).arg(sceneRect(profile).height())));
        // Beside the rail, or above the bottom bar.
        QVERIFY(width >= 720 ? sceneRect(profile).width() < width : sceneRect(profile).height() < window->height());
        // The button must lie wholly inside the page, not cut off or pushed under the bar.
        QVERIFY(sceneRect(profile).contains(sceneRect(button)));
        QTest::qWait(300);
        test::screenshot(window, QStringLiteral("profile_tab_%1").arg(width));
        TAVRIN_NO_QML_WARNINGS();
    }
};

QTEST_MAIN(TestSharedScreensView)
#include "tst_view_shared_screens.moc"
