// The parent's home on the real display, against the demo school of the local stand-in backend: the four tabs,
// the child's day in the wide and the narrow layout (a swipe on the calendar turns its month, not the shell's
// page), the due-today card's notice, and the month's notifications grouped by day.
#include "consent/consent_gate_host.h"
#include "core/utils/notice_host.h"
#include "platform/backend_client.h"
#include "platform/link_monitor.h"
#include "platform/preferences_store.h"
#include "platform/secure_store.h"
#include "routing/router.h"
#include "services/auth_notifier.h"
#include "services/connectivity_service.h"
#include "services/secure_storage_service.h"
#include "support/messaging_double.h"
#include "support/test_support.h"
#include "support/view_harness.h"

#include "dev_backend.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTest>

using namespace tavrin;

namespace {

// The demo parent (matricule PAR001 of the demo school).
const QString kParent = QStringLiteral(
    R"({"userId":"5c2e9f0a-0d6b-4e43-9a59-100000000001","role":"Parent","schoolId":"5c2e9f0a-0d6b-4e43-9a59-000000000001","fullName":"Mukendi Grace","schoolName":"Complexe Scolaire Démo","matricule":"PAR001"})");

class SteadyLink : public LinkMonitor {
public:
    QCoro::Task<LinkTypes> currentLinks() override {
        LinkTypes links{LinkType::Wifi};
        co_return links;
    }
};

QQuickItem* findShown(QQuickItem* root, const QString& objectName) {
    if (!root || !root->isVisible()) return nullptr;
    if (root->objectName() == objectName) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findShown(child, objectName)) return found;
    return nullptr;
}

void visibleTexts(QQuickItem* root, const QString& objectName, QStringList& out) {
    if (!root || !root->isVisible()) return;
    if (root->objectName() == objectName) out << root->property("text").toString();
    for (QQuickItem* child : root->childItems()) visibleTexts(child, objectName, out);
}

}  // namespace

class TestParentShellView : public QObject {
    Q_OBJECT

    dev::DevBackend m_backend;
    std::shared_ptr<InMemoryPreferencesStore> m_prefs = std::make_shared<InMemoryPreferencesStore>();
    std::shared_ptr<InMemorySecureStore> m_secure = std::make_shared<InMemorySecureStore>();
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow* m_window = nullptr;

    QStringList texts(const char* name) {
        QStringList out;
        visibleTexts(m_window->contentItem(), QString::fromLatin1(name), out);
        return out;
    }
    QQuickItem* frame() { return findShown(m_window->contentItem(), QStringLiteral("parentFrame")); }

private Q_SLOTS:
    void initTestCase() {
        test::isolateAppFolders();
        test::captureQmlWarnings();
        m_backend.loadScenarioFile(qEnvironmentVariable("TAVRIN_TEST_SOURCE_DIR").toStdString() +
                                   "/devbackend/scenarios/demo.json");
        m_backend.start();
        BackendClient::instance().initialize(QString::fromStdString(m_backend.baseUrl()), QStringLiteral("demo-key"));
        PushMessaging::setForTesting(std::make_shared<test::MessagingDouble>());
        setPreferencesForTesting(m_prefs);
        m_secure->entries.insert(QStringLiteral("user_session"), kParent);
        SecureStorageService::instance().setStoreForTesting(m_secure);
        ConnectivityService::instance().setMonitorForTesting(std::make_shared<SteadyLink>());
        AuthNotifier::instance().updateSession(UserSession::fromJson(kParent));
        QCoro::waitFor(Router::instance().build());
        QCOMPARE(Router::instance().location(), QStringLiteral("/parent/home"));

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
    void cleanupTestCase() { m_engine.reset(); }

    // Wide: the notifications tab first, then the child's day of today with its sections.
    void wideShowsTheDay() {
        m_window->resize(1280, 800);
        QTRY_VERIFY(findShown(m_window->contentItem(), QStringLiteral("parentShell")));
        QTRY_VERIFY(findShown(m_window->contentItem(), QStringLiteral("parentNotificationsScreen")));
        QVERIFY(QMetaObject::invokeMethod(frame(), "tap", Q_ARG(int, 1)));
        QTRY_VERIFY(findShown(m_window->contentItem(), QStringLiteral("parentActivitiesScreen")));
        QTRY_VERIFY_WITH_TIMEOUT(texts("activityTitle").contains(QStringLiteral("Mathématiques")), 10000);
        QVERIFY(texts("activityTitle").contains(QStringLiteral("Présence")));
        QVERIFY(texts("sectionHeading").contains(QStringLiteral("Discipline")));
        QVERIFY(texts("dayHeading").first().startsWith(QStringLiteral("Activités du ")));
        QVERIFY(texts("activitySubtitle").contains(QStringLiteral("Devoir à rendre aujourd'hui")));
        QTest::qWait(1600);
        test::screenshot(m_window, QStringLiteral("parent_day_1280"));
        QVERIFY2(test::qmlWarnings().isEmpty(), qPrintable(test::qmlWarnings().join(QLatin1Char('\n'))));
    }

    // Narrow: the pager stays on the day; a swipe on the calendar turns its month and the shell keeps its tab.
    void narrowCalendarSwipeWins() {
        m_window->resize(600, 900);
        QTRY_VERIFY(findShown(m_window->contentItem(), QStringLiteral("shellPager")));
        QTRY_VERIFY_WITH_TIMEOUT(texts("activityTitle").contains(QStringLiteral("Mathématiques")), 10000);
        QTest::qWait(800);
        test::screenshot(m_window, QStringLiteral("parent_day_600"));
        QQuickItem* calendar = findShown(m_window->contentItem(), QStringLiteral("dayCalendar"));
        QVERIFY(calendar);
        const QString before = texts("calendarTitle").value(0);
        const QPointF centre = calendar->mapToScene(QPointF(calendar->width() / 2, calendar->height() * 0.6));
        QPoint p = centre.toPoint();
        QTest::mousePress(m_window, Qt::LeftButton, {}, p);
        for (int i = 0; i < 60; ++i) {  // a finger's pace: 3 px a step
            p.rx() -= 3;
            QTest::mouseMove(m_window, p, 8);
        }
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, p);
        QTRY_VERIFY(texts("calendarTitle").value(0) != before);
        QTest::qWait(600);
        QCOMPARE(frame()->property("currentIndex").toInt(), 1);
        QVERIFY(findShown(m_window->contentItem(), QStringLiteral("parentActivitiesScreen")));
        QVERIFY2(test::qmlWarnings().isEmpty(), qPrintable(test::qmlWarnings().join(QLatin1Char('\n'))));
    }

    // The notifications of today and yesterday, under their day headings, with today's badge.
    void notificationsOfTwoDays() {
        m_window->resize(1280, 800);
        QTRY_VERIFY(frame());
        QVERIFY(QMetaObject::invokeMethod(frame(), "tap", Q_ARG(int, 0)));
        QTRY_VERIFY(findShown(m_window->contentItem(), QStringLiteral("parentNotificationsScreen")));
        QTRY_VERIFY_WITH_TIMEOUT(texts("notificationTitle").contains(QStringLiteral("Réunion des parents")), 10000);
        const QStringList headings = texts("dayHeading");
        QVERIFY2(headings.contains(QStringLiteral("Aujourd'hui")), qPrintable(headings.join(u',')));
        QVERIFY(findShown(m_window->contentItem(), QStringLiteral("todayBadge")));
        QVERIFY(findShown(m_window->contentItem(), QStringLiteral("previousMonthButton")));
        QVERIFY(!findShown(m_window->contentItem(), QStringLiteral("nextMonthButton")));
        QTest::qWait(600);
        test::screenshot(m_window, QStringLiteral("parent_notifications_1280"));
        QVERIFY2(test::qmlWarnings().isEmpty(), qPrintable(test::qmlWarnings().join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestParentShellView)
#include "tst_view_parent_shell.moc"
