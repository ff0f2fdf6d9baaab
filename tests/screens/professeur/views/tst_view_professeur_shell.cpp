// The teacher's home on the real display, against the demo school of the local stand-in backend: the four tabs,
// the day's lessons in the wide and the narrow layout, a lesson button that reaches the model, and a page pushed
// over the shell and popped by each back request, the shell keeping its tab.
#include "kit/notice_host.h"
#include "routing/page_stack.h"
#include "routing/router.h"
#include "screens/professeur/professeur_action_screen.h"
#include "support/app_view_fixture.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

using namespace tavrin;

namespace {

// The demo teacher (matricule PROF001 of the demo school).
const QString kTeacher = QStringLiteral(
    R"({"userId":"5c2e9f0a-0d6b-4e43-9a59-100000000002","role":"Professeur","schoolId":"5c2e9f0a-0d6b-4e43-9a59-000000000001","fullName":"Kabila Jean","schoolName":"Complexe Scolaire Démo","matricule":"PROF001"})");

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

    test::AppViewFixture m_fx;

    QStringList lessonNames() const { return m_fx.texts(QStringLiteral("lessonClassName")); }

private Q_SLOTS:
    void initTestCase() {
        // Monday 2 March 2026, 09:00 UTC: 10:00 in Kinshasa.
        m_fx.startSignedIn(kTeacher, {.size = QSize(),
                                      .route = QStringLiteral("/professeur/home"),
                                      .clock = test::utc(2026, 3, 2, 9, 0)});
    }

    void cleanupTestCase() { m_fx.stop(); }

    // Wide: the rail with the four tabs in order, the timetable tab first; the "Action" tab shows Monday's
    // lessons of the demo teacher with the attendance buttons of a primary school.
    void wideShowsTheDay() {
        m_fx.window->resize(1280, 720);
        QTRY_VERIFY(m_fx.shown(QStringLiteral("professeurShell")));
        QTRY_VERIFY(m_fx.shown(QStringLiteral("professeurClasseScreen")));
        for (const char* label : {"Classe", "Action", "Notes", "Profil"})
            QVERIFY2(m_fx.clickable(QString::fromUtf8(label)), label);

        test::clickItem(m_fx.clickable(QStringLiteral("Action")));
        QTRY_COMPARE_WITH_TIMEOUT(lessonNames(),
                                  (QStringList{QStringLiteral("2ème B"), QStringLiteral("3ème A"), QStringLiteral("1ère A")}),
                                  10000);
        QQuickItem* retraits = m_fx.shown(QStringLiteral("retraitsButton"));
        QVERIFY(retraits && retraits->isVisible() && retraits->isEnabled());
        QVERIFY(!m_fx.shown(QStringLiteral("pedagogicBanner")));
        QVERIFY(!m_fx.shown(QStringLiteral("offlineBanner")));
        QVERIFY(!m_fx.shown(QStringLiteral("sundayBanner")));
        QTest::qWait(1600);  // let the empty-state and page animations settle before the picture
        test::screenshot(m_fx.window, QStringLiteral("professeur_day_1280"));
        TAVRIN_NO_QML_WARNINGS();
    }

    // Wide, after the day: the "Notes" and "Profil" tabs, first shown now, draw their content; the profile's
    // information rows put their icon at the left, centred on the label and value beside it.
    void wideTabsShownAfterTheDay() {
        QQuickItem* frame = m_fx.shown(QStringLiteral("professeurFrame"));
        QVERIFY(frame);
        test::clickItem(m_fx.clickable(QStringLiteral("Notes")));
        QTRY_COMPARE(frame->property("currentIndex").toInt(), 2);
        QTRY_VERIFY(m_fx.shown(QStringLiteral("professeurNotesScreen")));
        QTest::qWait(400);
        test::screenshot(m_fx.window, QStringLiteral("professeur_notes_1280"));

        test::clickItem(m_fx.clickable(QStringLiteral("Profil")));
        QTRY_COMPARE(frame->property("currentIndex").toInt(), 3);
        QTRY_VERIFY(m_fx.shown(QStringLiteral("profileScroller")));
        for (const char* name : {"schoolRow", "matriculeRow"}) {
            QQuickItem* row = nullptr;
            QTRY_VERIFY2((row = m_fx.shown(QString::fromLatin1(name))) && row->height() > 0,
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
        test::screenshot(m_fx.window, QStringLiteral("professeur_profile_1280"));

        test::clickItem(m_fx.clickable(QStringLiteral("Classe")));
        QTRY_COMPARE(frame->property("currentIndex").toInt(), 0);
        QTest::qWait(400);
        test::screenshot(m_fx.window, QStringLiteral("professeur_classe_1280"));
        test::clickItem(m_fx.clickable(QStringLiteral("Action")));
        QTRY_COMPARE(frame->property("currentIndex").toInt(), 1);
        TAVRIN_NO_QML_WARNINGS();
    }

    // Narrow: the pager stays on the "Action" tab, which loads again and shows the same day; a lesson button
    // opens its form over the day.
    void narrowShowsTheDay() {
        m_fx.window->resize(600, 900);
        QTRY_VERIFY(m_fx.shown(QStringLiteral("shellPager")));
        QTRY_COMPARE_WITH_TIMEOUT(lessonNames(),
                                  (QStringList{QStringLiteral("2ème B"), QStringLiteral("3ème A"), QStringLiteral("1ère A")}),
                                  10000);
        QTest::qWait(1600);
        test::screenshot(m_fx.window, QStringLiteral("professeur_day_600"));

        NoticeHost::instance().clear();
        QQuickItem* devoir = m_fx.shown(QStringLiteral("devoirButton"));
        QVERIFY(devoir && devoir->isEnabled());
        test::clickItem(devoir);
        // The sheet is the view of the form model that the day's model opened.
        professeur::ActionScreenState* day = test::findDeclared<professeur::ActionScreenState>(m_fx.window->contentItem());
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
        QPointer<QQuickItem> shell = m_fx.shown(QStringLiteral("professeurShell"));
        QQuickItem* frame = m_fx.shown(QStringLiteral("professeurFrame"));
        QVERIFY(shell && frame);
        QVERIFY(QMetaObject::invokeMethod(frame, "tap", Q_ARG(int, 2)));
        QTRY_COMPARE(frame->property("currentIndex").toInt(), 2);

        QQmlComponent page(m_fx.engine.get());
        page.setData(kPushedPage, QUrl(QStringLiteral("qrc:/viewtest/PushedPage.qml")));
        QVERIFY2(page.isReady(), qPrintable(page.errorString()));
        QVERIFY(PageStack::instance().push(QVariant::fromValue(&page), {{QStringLiteral("caption"), QStringLiteral("Détail")}}));
        QTRY_VERIFY(m_fx.shown(QStringLiteral("pushedPage")));
        QQuickItem* pushed = m_fx.shown(QStringLiteral("pushedPage"));
        QCOMPARE(pushed->property("caption").toString(), QStringLiteral("Détail"));
        QCOMPARE(PageStack::instance().depth(), 1);
        QTRY_VERIFY(!shell->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(m_fx.stackSettled(), 10000);
        QTest::qWait(400);  // the push transition ends

        if (way == QLatin1String("arrow")) {
            QQuickItem* arrow = test::findShown(pushed, QStringLiteral("appBarBackButton"));
            QVERIFY(arrow);
            test::clickItem(arrow);
        } else if (way == QLatin1String("escape")) {
            m_fx.window->requestActivate();  // a key reaches the window that has the keyboard
            QVERIFY(QTest::qWaitForWindowActive(m_fx.window));
            QTest::keyClick(m_fx.window, Qt::Key_Escape);
        } else {
            const QPoint middle(m_fx.window->width() / 2, m_fx.window->height() / 2);
            QTest::mouseClick(m_fx.window, Qt::BackButton, {}, middle);
        }
        QTRY_COMPARE(PageStack::instance().depth(), 0);
        QTRY_VERIFY(!m_fx.shown(QStringLiteral("pushedPage")));
        QVERIFY(shell);
        QTRY_VERIFY(shell->isVisible());
        QCOMPARE(m_fx.shown(QStringLiteral("professeurShell")), shell.data());
        QCOMPARE(frame->property("currentIndex").toInt(), 2);
        // Nothing more to pop: a further back request leaves the shell in place.
        QVERIFY(!PageStack::instance().pop());
        QTest::keyClick(m_fx.window, Qt::Key_Escape);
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
        QTRY_VERIFY(m_fx.shown(QStringLiteral("loginScreen")));
        QTRY_VERIFY(!m_fx.shown(QStringLiteral("placeholderPage")));
        QVERIFY2(test::qmlWarnings().isEmpty(), qPrintable(test::qmlWarnings().join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestProfesseurShellView)
#include "tst_view_professeur_shell.moc"
