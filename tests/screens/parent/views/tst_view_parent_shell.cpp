// The parent's home on the real display, against the demo school of the local stand-in backend: the four tabs,
// the child's day in the wide and the narrow layout (a swipe on the calendar turns its month, not the shell's
// page), the due-today card's notice, and the month's notifications grouped by day.
#include "support/app_view_fixture.h"
#include "support/messaging_double.h"

#include <QQuickWindow>
#include <QTest>

using namespace tavrin;

namespace {

// The demo parent (matricule PAR001 of the demo school).
const QString kParent = QStringLiteral(
    R"({"userId":"5c2e9f0a-0d6b-4e43-9a59-100000000001","role":"Parent","schoolId":"5c2e9f0a-0d6b-4e43-9a59-000000000001","fullName":"Mukendi Grace","schoolName":"Complexe Scolaire Démo","matricule":"PAR001"})");

}  // namespace

class TestParentShellView : public QObject {
    Q_OBJECT

    test::AppViewFixture m_fx;

    QStringList texts(const char* name) const { return m_fx.texts(QString::fromLatin1(name)); }
    QQuickItem* frame() const { return m_fx.shown(QStringLiteral("parentFrame")); }

private Q_SLOTS:
    void initTestCase() {
        PushMessaging::setForTesting(std::make_shared<test::MessagingDouble>());
        m_fx.startSignedIn(kParent, {.size = QSize(), .route = QStringLiteral("/parent/home")});
    }
    void cleanupTestCase() { m_fx.stop(); }

    // Wide: the notifications tab first, then the child's day of today with its sections.
    void wideShowsTheDay() {
        m_fx.window->resize(1280, 800);
        QTRY_VERIFY(m_fx.shown(QStringLiteral("parentShell")));
        QTRY_VERIFY(m_fx.shown(QStringLiteral("parentNotificationsScreen")));
        QVERIFY(QMetaObject::invokeMethod(frame(), "tap", Q_ARG(int, 1)));
        QTRY_VERIFY(m_fx.shown(QStringLiteral("parentActivitiesScreen")));
        QTRY_VERIFY_WITH_TIMEOUT(texts("activityTitle").contains(QStringLiteral("Mathématiques")), 10000);
        QVERIFY(texts("activityTitle").contains(QStringLiteral("Présence")));
        QVERIFY(texts("sectionHeading").contains(QStringLiteral("Discipline")));
        QVERIFY(texts("dayHeading").first().startsWith(QStringLiteral("Activités du ")));
        QVERIFY(texts("activitySubtitle").contains(QStringLiteral("Devoir à rendre aujourd'hui")));
        QTest::qWait(1600);
        test::screenshot(m_fx.window, QStringLiteral("parent_day_1280"));
        QVERIFY2(test::qmlWarnings().isEmpty(), qPrintable(test::qmlWarnings().join(QLatin1Char('\n'))));
    }

    // Narrow: the pager stays on the day; a swipe on the calendar turns its month and the shell keeps its tab.
    void narrowCalendarSwipeWins() {
        m_fx.window->resize(600, 900);
        QTRY_VERIFY(m_fx.shown(QStringLiteral("shellPager")));
        QTRY_VERIFY_WITH_TIMEOUT(texts("activityTitle").contains(QStringLiteral("Mathématiques")), 10000);
        QTest::qWait(800);
        test::screenshot(m_fx.window, QStringLiteral("parent_day_600"));
        QQuickItem* calendar = m_fx.shown(QStringLiteral("dayCalendar"));
        QVERIFY(calendar);
        const QString before = texts("calendarTitle").value(0);
        const QPointF centre = calendar->mapToScene(QPointF(calendar->width() / 2, calendar->height() * 0.6));
        QPoint p = centre.toPoint();
        QTest::mousePress(m_fx.window, Qt::LeftButton, {}, p);
        for (int i = 0; i < 60; ++i) {  // a finger's pace: 3 px a step
            p.rx() -= 3;
            QTest::mouseMove(m_fx.window, p, 8);
        }
        QTest::mouseRelease(m_fx.window, Qt::LeftButton, {}, p);
        QTRY_VERIFY(texts("calendarTitle").value(0) != before);
        QTest::qWait(600);
        QCOMPARE(frame()->property("currentIndex").toInt(), 1);
        QVERIFY(m_fx.shown(QStringLiteral("parentActivitiesScreen")));
        QVERIFY2(test::qmlWarnings().isEmpty(), qPrintable(test::qmlWarnings().join(QLatin1Char('\n'))));
    }

    // The notifications of today and yesterday, under their day headings, with today's badge.
    void notificationsOfTwoDays() {
        m_fx.window->resize(1280, 800);
        QTRY_VERIFY(frame());
        QVERIFY(QMetaObject::invokeMethod(frame(), "tap", Q_ARG(int, 0)));
        QTRY_VERIFY(m_fx.shown(QStringLiteral("parentNotificationsScreen")));
        QTRY_VERIFY_WITH_TIMEOUT(texts("notificationTitle").contains(QStringLiteral("Réunion des parents")), 10000);
        const QStringList headings = texts("dayHeading");
        QVERIFY2(headings.contains(QStringLiteral("Aujourd'hui")), qPrintable(headings.join(u',')));
        QVERIFY(m_fx.shown(QStringLiteral("todayBadge")));
        QVERIFY(m_fx.shown(QStringLiteral("previousMonthButton")));
        QVERIFY(!m_fx.shown(QStringLiteral("nextMonthButton")));
        QTest::qWait(600);
        test::screenshot(m_fx.window, QStringLiteral("parent_notifications_1280"));
        QVERIFY2(test::qmlWarnings().isEmpty(), qPrintable(test::qmlWarnings().join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestParentShellView)
#include "tst_view_parent_shell.moc"
