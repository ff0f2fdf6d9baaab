// The teacher's home on the real display, against the demo school of the local stand-in backend: the four tabs,
// the day's lessons in the wide and the narrow layout, a lesson button that reaches the model, and a page pushed
// over the shell and popped by each back request, the shell keeping its tab.
#include "core/utils/notice_host.h"
#include "platform/backend_client.h"
#include "platform/link_monitor.h"
#include "platform/preferences_store.h"
#include "platform/secure_store.h"
#include "routing/page_stack.h"
#include "routing/router.h"
#include "screens/professeur/professeur_action_screen.h"
#include "services/auth_notifier.h"
#include "services/connectivity_service.h"
#include "services/secure_storage_service.h"
#include "support/in_memory_preferences_store.h"
#include "support/in_memory_secure_store.h"
#include "support/test_support.h"
#include "support/view_harness.h"
#include "consent/consent_gate_host.h"

#include "dev_backend.h"

#include <QPointer>
#include <functional>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QTest>

using namespace tavrin;

namespace {

// The demo teacher (matricule PROF001 of the demo school).
const QString kTeacher = QStringLiteral(
    R"({"userId":"5c2e9f0a-0d6b-4e43-9a59-100000000002","role":"Professeur","schoolId":"5c2e9f0a-0d6b-4e43-9a59-000000000001","fullName":"Kabila Jean","schoolName":"Complexe Scolaire Démo","matricule":"PROF001"})");

// A link that stays up. (The shared double gives its links with `co_return m_links`, which QCoro 0.8 moves
// from: its second answer is "no link".)
class SteadyLink : public LinkMonitor {
public:
    QCoro::Task<LinkTypes> currentLinks() override {
        LinkTypes links{LinkType::Wifi};
        co_return links;
    }
};

// The visible item of `root`'s tree whose "text" is `text` and that can be clicked.
QQuickItem* findClickable(QQuickItem* root, const QString& text) {
    if (!root) return nullptr;
    if (root->isVisible() && root->property("text").toString() == text &&
        root->metaObject()->indexOfSignal("clicked()") >= 0)
        return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findClickable(child, text)) return found;
    return nullptr;
}

// The first visible item of `root`'s visual tree named `objectName` (items made by loaders are found too).
QQuickItem* findShown(QQuickItem* root, const QString& objectName) {
    if (!root || !root->isVisible()) return nullptr;
    if (root->objectName() == objectName) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findShown(child, objectName)) return found;
    return nullptr;
}

// The texts of the visible items named `objectName`, in tree order.
void visibleTexts(QQuickItem* root, const QString& objectName, QStringList& out) {
    if (!root || !root->isVisible()) return;
    if (root->objectName() == objectName) out << root->property("text").toString();
    for (QQuickItem* child : root->childItems()) visibleTexts(child, objectName, out);
}

// A page as a tile's screen would be: a title bar with its back arrow, and an initial property.
const QByteArray kPushedPage = R"(
import QtQuick
import QtQuick.Controls
import Tavrin
Page {
    objectName: "pushedPage"
    property string caption
    header: TavAppBar { title: caption; implyBackButton: true }
}
)";

}  // namespace

class TestProfesseurShellView : public QObject {
    Q_OBJECT

    dev::DevBackend m_backend;
    std::shared_ptr<InMemoryPreferencesStore> m_prefs = std::make_shared<InMemoryPreferencesStore>();
    std::shared_ptr<InMemorySecureStore> m_secure = std::make_shared<InMemorySecureStore>();
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow* m_window = nullptr;

    QStringList lessonNames() {
        QStringList names;
        visibleTexts(m_window->contentItem(), QStringLiteral("lessonClassName"), names);
        return names;
    }

private Q_SLOTS:
    void initTestCase() {
        test::isolateAppFolders();
        test::captureQmlWarnings();
        // Monday 2 March 2026, 09:00 UTC: 10:00 in Kinshasa.
        Clock::instance().setFake(test::utc(2026, 3, 2, 9, 0));

        m_backend.loadScenarioFile(qEnvironmentVariable("TAVRIN_TEST_SOURCE_DIR").toStdString() +
                                   "/devbackend/scenarios/demo.json");
        m_backend.start();
        BackendClient::instance().initialize(QString::fromStdString(m_backend.baseUrl()), QStringLiteral("demo-key"));

        setPreferencesForTesting(m_prefs);
        m_secure->entries.insert(QStringLiteral("user_session"), kTeacher);
        SecureStorageService::instance().setStoreForTesting(m_secure);
        ConnectivityService::instance().setMonitorForTesting(std::make_shared<SteadyLink>());
        AuthNotifier::instance().updateSession(UserSession::fromJson(kTeacher));
        QCoro::waitFor(Router::instance().build());
        QCOMPARE(Router::instance().location(), QStringLiteral("/professeur/home"));

        ConsentGateHostState::instance().resetForTesting();
        ConsentGateHostState::instance().start(true);
        m_engine = std::make_unique<QQmlApplicationEngine>();
        test::prepareViewEngine(*m_engine);
        m_engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Tavrin/window/Main.qml")));
        QCOMPARE(m_engine->rootObjects().size(), 1);
        m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().first());
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void cleanupTestCase() {
        m_engine.reset();
        Clock::instance().setReal();
    }

    // Wide: the rail with the four tabs in order, the timetable tab first; the "Action" tab shows Monday's
    // lessons of the demo teacher with the attendance buttons of a primary school.
    void wideShowsTheDay() {
        m_window->resize(1280, 720);
        QTRY_VERIFY(findShown(m_window->contentItem(), QStringLiteral("professeurShell")));
        QTRY_VERIFY(findShown(m_window->contentItem(), QStringLiteral("professeurClasseScreen")));
        for (const char* label : {"Classe", "Action", "Notes", "Profil"})
            QVERIFY2(findClickable(m_window->contentItem(), QString::fromUtf8(label)), label);

        test::clickItem(findClickable(m_window->contentItem(), QStringLiteral("Action")));
        QTRY_COMPARE_WITH_TIMEOUT(lessonNames(),
                                  (QStringList{QStringLiteral("2ème B"), QStringLiteral("3ème A"), QStringLiteral("1ère A")}),
                                  10000);
        QQuickItem* retraits = findShown(m_window->contentItem(), QStringLiteral("retraitsButton"));
        QVERIFY(retraits && retraits->isVisible() && retraits->isEnabled());
        QVERIFY(!findShown(m_window->contentItem(), QStringLiteral("pedagogicBanner")));
        QVERIFY(!findShown(m_window->contentItem(), QStringLiteral("offlineBanner")));
        QVERIFY(!findShown(m_window->contentItem(), QStringLiteral("sundayBanner")));
        QTest::qWait(1600);  // let the empty-state and page animations settle before the picture
        test::screenshot(m_window, QStringLiteral("professeur_day_1280"));
        TAVRIN_NO_QML_WARNINGS();
    }

    // Wide, after the day: the "Notes" and "Profil" tabs, first shown now, draw their content; the profile's
    // information rows put their icon at the left, centred on the label and value beside it.
    void wideTabsShownAfterTheDay() {
        QQuickItem* frame = findShown(m_window->contentItem(), QStringLiteral("professeurFrame"));
        QVERIFY(frame);
        test::clickItem(findClickable(m_window->contentItem(), QStringLiteral("Notes")));
        QTRY_COMPARE(frame->property("currentIndex").toInt(), 2);
        QTRY_VERIFY(findShown(m_window->contentItem(), QStringLiteral("professeurNotesScreen")));
        QTest::qWait(400);
        test::screenshot(m_window, QStringLiteral("professeur_notes_1280"));

        test::clickItem(findClickable(m_window->contentItem(), QStringLiteral("Profil")));
        QTRY_COMPARE(frame->property("currentIndex").toInt(), 3);
        QTRY_VERIFY(findShown(m_window->contentItem(), QStringLiteral("profileScroller")));
        for (const char* name : {"schoolRow", "matriculeRow"}) {
            QQuickItem* row = nullptr;
            QTRY_VERIFY2((row = findShown(m_window->contentItem(), QString::fromLatin1(name))) && row->height() > 0,
                         name);
            const QList<QQuickItem*> parts = row->childItems();
            QVERIFY2(parts.size() >= 2, name);
            QQuickItem* icon = parts.at(0);
            QQuickItem* texts = parts.at(1);
            QTRY_VERIFY2(texts->x() >= icon->width() && texts->height() > 0, name);
            QCOMPARE(icon->x(), 0.0);
            QVERIFY2(icon->width() > 0 && icon->height() > 0, name);
            // The texts fill the row's height; the icon and the texts are centred on the row (a pixel of
            // rounding allowed).
            const auto laidOut = [&] {
                const qreal rowMiddle = row->height() / 2;
                return qAbs(texts->height() - row->height()) <= 1.0 &&
                       qAbs(icon->y() + icon->height() / 2 - rowMiddle) <= 1.0 &&
                       qAbs(texts->y() + texts->height() / 2 - rowMiddle) <= 1.0;
            };
            QTRY_VERIFY2(laidOut(), qPrintable(QStringLiteral("%1: row height %2, texts at %3 height %4, icon at %5")
                                                   .arg(QLatin1String(name)).arg(row->height()).arg(texts->y())
                                                   .arg(texts->height()).arg(icon->y())));
        }
        QTest::qWait(400);
        test::screenshot(m_window, QStringLiteral("professeur_profile_1280"));

        test::clickItem(findClickable(m_window->contentItem(), QStringLiteral("Classe")));
        QTRY_COMPARE(frame->property("currentIndex").toInt(), 0);
        QTest::qWait(400);
        test::screenshot(m_window, QStringLiteral("professeur_classe_1280"));
        test::clickItem(findClickable(m_window->contentItem(), QStringLiteral("Action")));
        QTRY_COMPARE(frame->property("currentIndex").toInt(), 1);
        TAVRIN_NO_QML_WARNINGS();
    }

    // Narrow: the pager stays on the "Action" tab, which loads again and shows the same day; a lesson button
    // opens its form over the day.
    void narrowShowsTheDay() {
        m_window->resize(600, 900);
        QTRY_VERIFY(findShown(m_window->contentItem(), QStringLiteral("shellPager")));
        QTRY_COMPARE_WITH_TIMEOUT(lessonNames(),
                                  (QStringList{QStringLiteral("2ème B"), QStringLiteral("3ème A"), QStringLiteral("1ère A")}),
                                  10000);
        QTest::qWait(1600);
        test::screenshot(m_window, QStringLiteral("professeur_day_600"));

        NoticeHost::instance().clear();
        QQuickItem* devoir = findShown(m_window->contentItem(), QStringLiteral("devoirButton"));
        QVERIFY(devoir && devoir->isEnabled());
        test::clickItem(devoir);
        // The sheet is the view of the form model that the day's model opened.
        std::function<professeur::ActionScreenState*(QQuickItem*)> dayModel = [&](QQuickItem* item) -> professeur::ActionScreenState* {
            if (!item) return nullptr;
            if (auto* found = item->findChild<professeur::ActionScreenState*>(QString(), Qt::FindDirectChildrenOnly)) return found;
            for (QQuickItem* child : item->childItems())
                if (auto* found = dayModel(child)) return found;
            return nullptr;
        };
        professeur::ActionScreenState* day = dayModel(m_window->contentItem());
        QVERIFY(day);
        QPointer<QObject> form = day->openedForm();
        QVERIFY(form);
        QPointer<QObject> sheet;
        QTRY_VERIFY((sheet = form->property("view").value<QObject*>()) && sheet->objectName() == QStringLiteral("homeworkSheet") &&
                    sheet->property("opened").toBool());
        QVERIFY(!NoticeHost::instance().showing());
        QVERIFY(QMetaObject::invokeMethod(sheet, "close"));
        QTRY_VERIFY(!sheet);
        QTRY_VERIFY(!form);  // released with its view
        TAVRIN_NO_QML_WARNINGS();
    }

    // A page pushed over the shell (on the "Notes" tab) covers it and gets its initial property; each back
    // request pops it, and the same shell shows again on the same tab.
    void pushedPagePopsEachWay_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("back arrow") << "arrow";
        QTest::newRow("Escape key") << "escape";
        QTest::newRow("mouse back button") << "mouse";
    }
    void pushedPagePopsEachWay() {
        QFETCH(QString, way);
        NoticeHost::instance().clear();
        QPointer<QQuickItem> shell = findShown(m_window->contentItem(), QStringLiteral("professeurShell"));
        QQuickItem* frame = findShown(m_window->contentItem(), QStringLiteral("professeurFrame"));
        QVERIFY(shell && frame);
        QVERIFY(QMetaObject::invokeMethod(frame, "tap", Q_ARG(int, 2)));
        QTRY_COMPARE(frame->property("currentIndex").toInt(), 2);

        QQmlComponent page(m_engine.get());
        page.setData(kPushedPage, QUrl(QStringLiteral("qrc:/viewtest/PushedPage.qml")));
        QVERIFY2(page.isReady(), qPrintable(page.errorString()));
        QVERIFY(PageStack::instance().push(QVariant::fromValue(&page), {{QStringLiteral("caption"), QStringLiteral("Détail")}}));
        QTRY_VERIFY(findShown(m_window->contentItem(), QStringLiteral("pushedPage")));
        QQuickItem* pushed = findShown(m_window->contentItem(), QStringLiteral("pushedPage"));
        QCOMPARE(pushed->property("caption").toString(), QStringLiteral("Détail"));
        QCOMPARE(PageStack::instance().depth(), 1);
        QTRY_VERIFY(!shell->isVisible());
        QTest::qWait(400);  // the push transition ends

        if (way == QLatin1String("arrow")) {
            QQuickItem* arrow = findShown(pushed, QStringLiteral("appBarBackButton"));
            QVERIFY(arrow);
            test::clickItem(arrow);
        } else if (way == QLatin1String("escape")) {
            m_window->requestActivate();  // a key reaches the window that has the keyboard
            QVERIFY(QTest::qWaitForWindowActive(m_window));
            QTest::keyClick(m_window, Qt::Key_Escape);
        } else {
            const QPoint middle(m_window->width() / 2, m_window->height() / 2);
            QTest::mouseClick(m_window, Qt::BackButton, {}, middle);
        }
        QTRY_COMPARE(PageStack::instance().depth(), 0);
        QTRY_VERIFY(!findShown(m_window->contentItem(), QStringLiteral("pushedPage")));
        QVERIFY(shell);
        QTRY_VERIFY(shell->isVisible());
        QCOMPARE(findShown(m_window->contentItem(), QStringLiteral("professeurShell")), shell.data());
        QCOMPARE(frame->property("currentIndex").toInt(), 2);
        // Nothing more to pop: a further back request leaves the shell in place.
        QVERIFY(!PageStack::instance().pop());
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTest::qWait(100);
        QVERIFY(shell && shell->isVisible());
        QVERIFY2(test::qmlWarnings().isEmpty(), qPrintable(test::qmlWarnings().join(QLatin1Char('\n'))));
    }

    // Refused pages never reach the stack: only the app's own QML (a Component or a qrc: URL) is pushed.
    void refusedPages_data() {
        QTest::addColumn<QVariant>("page");
        QTest::newRow("empty") << QVariant();
        QTest::newRow("file on disk") << QVariant(QUrl(QStringLiteral("file:///tmp/Page.qml")));
        QTest::newRow("remote") << QVariant(QUrl(QStringLiteral("https://example.org/Page.qml")));
        QTest::newRow("remote text") << QVariant(QStringLiteral("http://example.org/Page.qml"));
        QTest::newRow("relative text") << QVariant(QStringLiteral("Page.qml"));
    }
    void refusedPages() {
        QFETCH(QVariant, page);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^PageStack: refused page")));
        QVERIFY(!PageStack::instance().push(page));
        QTest::qWait(50);
        QCOMPARE(PageStack::instance().depth(), 0);
        test::qmlWarnings().clear();  // the refusal's own warning was expected
    }

    // A change of route clears the pushed pages (last: it leaves the teacher's home).
    void routeChangeClearsPushedPages() {
        QVERIFY(PageStack::instance().push(PageStack::modulePage(QStringLiteral("routing/PlaceholderPage.qml"))));
        QVERIFY(PageStack::instance().push(PageStack::modulePage(QStringLiteral("routing/PlaceholderPage.qml"))));
        QTRY_COMPARE(PageStack::instance().depth(), 2);
        QTest::qWait(400);
        Router::instance().go(QStringLiteral("/auth/login"));
        QTRY_COMPARE(PageStack::instance().depth(), 0);
        QTRY_VERIFY(findShown(m_window->contentItem(), QStringLiteral("loginScreen")));
        QTRY_VERIFY(!findShown(m_window->contentItem(), QStringLiteral("placeholderPage")));
        QVERIFY2(test::qmlWarnings().isEmpty(), qPrintable(test::qmlWarnings().join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestProfesseurShellView)
#include "tst_view_professeur_shell.moc"
