// The parent's notifications against the local stand-in backend: the month's bounds sent, the navigation across
// years, stale answers of quick month changes, a month failing after navigation, the reload on a foreground
// push message, closing during a request; and the day labels, the bubble's hour and badge under several zones.
#include "core/iso_time.h"
#include "core/time_zones.h"
#include "kit/notice_host.h"
#include "platform/backend_client.h"
#include "core/clock.h"
#include "platform/preferences_store.h"
#include "platform/secure_store.h"
#include "screens/parent/parent_notifications_screen.h"
#include "services/secure_storage_service.h"
#include "support/messaging_double.h"
#include "support/test_support.h"

#include "dev_backend.h"

#include <QTest>

using namespace tavrin;
using tavrin::parent::NotificationsScreenState;
using J = dev::DevJson;

namespace {

// The literals hold accented French text, so they are decoded as UTF-8, and the result is a
// QString that QCOMPARE can set against the screen's own strings.
QString operator""_q(const char* text, std::size_t size) { return QString::fromUtf8(text, qsizetype(size)); }

const QString kSession = QStringLiteral(
    R"({"userId":"p1","role":"Parent","schoolId":"s1","fullName":"Mukendi Grace","schoolName":"École","matricule":"PAR1"})");

// Builds a complete notification row. The title is a C string, so the row with a null title is
// written out by hand in init(); createdAt goes in unparsed, which lets a test send an unreadable
// time such as "hier".
J row(const char* id, const char* title, const char* createdAt) {
    return J{{"id", id}, {"title", title}, {"body", "Texte"}, {"created_at", createdAt}, {"notification_type", nullptr}, {"received", nullptr}};
}

// A canned answer chosen by the month's start alone, written to the millisecond in UTC. A request
// whose p_date_debut differs from it falls to the scenario's "default" entry, so the bound a
// screen sends decides which rows it gets. delayMs holds the answer back to make replies overlap.
J monthReply(const char* start, J body, int delayMs = 0) {
    J reply{{"match", {{"p_date_debut", start}}}, {"body", std::move(body)}};
    if (delayMs > 0) reply["delay_ms"] = delayMs;
    return reply;
}

// Reads one role from each list entry in display order, headings and blanks included, so one
// comparison checks both the content and the grouping.
QStringList kinds(NotificationsScreenState& s, const char* role) {
    QStringList out;
    for (int i = 0; i < s.entries()->count(); ++i) out << s.entries()->value(i, role).toString();
    return out;
}

}  // namespace

// The backend runs for the whole test case, while the stores, the messaging double, the scenario
// and the clock are set again by init() before each test and each data row. The tests use
// process-wide singletons, so whatever a test changes there must be reset by init() or cleanup().
class TestNotificationsScreen : public QObject {
    Q_OBJECT

    dev::DevBackend m_backend;
    // Kept here as well as handed to the service, so that a test can still alter the stored
    // session after init().
    std::shared_ptr<InMemorySecureStore> m_secure;
    std::shared_ptr<test::MessagingDouble> m_messaging;

    // Starts a screen and waits for its first load. The QTRY macro leaves its function with a
    // plain "return;" on a timeout, which would not compile in a function returning a value; the
    // lambda absorbs it. A timeout is therefore recorded as a failure, but the caller still
    // receives the screen and carries on.
    std::unique_ptr<NotificationsScreenState> openLoaded() {
        auto screen = std::make_unique<NotificationsScreenState>();
        screen->start();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!screen->loading(), 10000); }();
        return screen;
    }
    // The arguments of each "query_notifications" call since the last clearRequests(), oldest
    // first. Other calls such as "set_app_context" are left out, so the size is the number of
    // month loads. The list is a fresh copy each time, which lets QTRY_COMPARE poll it.
    std::vector<J> sent() const {
        std::vector<J> out;
        for (const auto& r : m_backend.requests())
            if (r.procedure() == "query_notifications") out.push_back(r.json());
        return out;
    }

private Q_SLOTS:
    // The backend has to be started before its base URL is read for the client. Kinshasa is UTC+1
    // all year, which is what the month starts in the canned replies are computed from.
    void initTestCase() {
        test::isolateAppFolders();
        test::setDeviceTimeZone("Africa/Kinshasa");
        m_backend.start();
        BackendClient::instance().initialize(QString::fromStdString(m_backend.baseUrl()), QStringLiteral("public-key"));
    }
    void init() {
        setPreferencesForTesting(std::make_shared<InMemoryPreferencesStore>());
        m_secure = std::make_shared<InMemorySecureStore>();
        m_secure->entries.insert(QStringLiteral("user_session"), kSession);
        SecureStorageService::instance().setStoreForTesting(m_secure);
        m_messaging = std::make_shared<test::MessagingDouble>();
        // The double is in place before a test creates its screen, so the foreground messages sent
        // through m_messaging can reach that screen.
        PushMessaging::setForTesting(m_messaging);
        // March 2025 at UTC+1: from 2025-02-28T23:00:00.000Z; February from 2025-01-31T23:00:00.000Z.
        m_backend.setScenario(J{{"procedures",
                                 {{"set_app_context", {{"body", nullptr}}},
                                  {"query_notifications",
                                   {{"replies", J::array({monthReply("2025-02-28T23:00:00.000Z",
                                                                     J::array({row("n1", "Réunion", "2025-03-05T08:05:00Z"),
                                                                               row("n2", "Sortie", "2025-03-04T23:30:00Z"),
                                                                               J{{"id", "n3"}, {"title", nullptr}, {"body", "x"}, {"created_at", "2025-03-04T10:00:00Z"}},
                                                                               row("n4", "Illisible", "hier"),
                                                                               row("n5", "Rentrée", "2025-03-03T12:00:00Z")})),
                                                          monthReply("2025-01-31T23:00:00.000Z", J::array({row("f1", "Février", "2025-02-10T09:00:00Z")}))})},
                                    {"default", {{"body", J::array()}}}}}}}});
        m_backend.clearRequests();
        NoticeHost::instance().clear();
        // With the clock held at 5 March 2025, 09:00 UTC, the screen opens on March 2025 and
        // matches the first canned reply, and "Aujourd'hui" and "Hier" mean 5 and 4 March whatever
        // day the tests run.
        Clock::instance().setFake(test::utc(2025, 3, 5, 9, 0));
    }
    // monthBounds and dayLabels change the device zone and init() does not set it. Without this
    // reset, later tests would send other month starts and miss the canned replies.
    void cleanup() {
        Clock::instance().setReal();
        test::setDeviceTimeZone("Africa/Kinshasa");
    }

    // --- Pure rules ---

    void monthBounds_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("year");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        // December is there for the year change: its end is derived from 1 January of the next
        // year.
        for (const QByteArray& zone : test::deviceTimeZones()) {
            QTest::addRow("%s, March 2025", zone.constData()) << zone << 3 << 2025 << QDateTime() << QDateTime();
            QTest::addRow("%s, December 2024", zone.constData()) << zone << 12 << 2024 << QDateTime() << QDateTime();
        }
    }
    // Both bounds are checked in local time, and the end is the last whole second of the month,
    // not the start of the next. In Kinshasa, March 2025 runs from 2025-02-28T23:00:00Z to
    // 2025-03-31T22:59:59Z.
    void monthBounds() {
        QFETCH(QByteArray, zone);
        QFETCH(int, month);
        QFETCH(int, year);
        test::setDeviceTimeZone(zone);
        const auto [start, end] = NotificationsScreenState::monthBounds(month, year);
        const QDateTime localStart = start.toLocalTime();
        const QDateTime localEnd = end.toLocalTime();
        QCOMPARE(localStart.date(), QDate(year, month, 1));
        QCOMPARE(localStart.time(), QTime(0, 0));
        QCOMPARE(localEnd.date(), QDate(year, month, 1).addMonths(1).addDays(-1));
        QCOMPARE(localEnd.time(), QTime(23, 59, 59));
        // One second after the end is exactly the start of the next month, so consecutive months
        // leave no whole second uncovered and do not overlap.
        QCOMPARE(end.addSecs(1), QDate(year, month, 1).addMonths(1).startOfDay());
    }

    void dayLabels_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("createdAt");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("today");
        // Now: 5 March 2025 at 09:00 UTC.
        QTest::newRow("UTC+1, 23:30 UTC the day before") << QByteArray("Africa/Kinshasa") << "2025-03-04T23:30:00Z"_q
                                                         << "Aujourd'hui"_q << "0h30"_q << true;
        // The heading follows the device's zone, while the hour and the badge stay at UTC+1. On a
        // UTC device, 23:30 on 4 March is headed "Hier", yet at UTC+1 it is 0:30 on 5 March, hence
        // "0h30" and a today badge.
        QTest::newRow("UTC, 23:30 UTC the day before") << QByteArray("UTC") << "2025-03-04T23:30:00Z"_q << "Hier"_q
                                                       << "0h30"_q << true;
        // The reverse case: at UTC+3 the message falls at 1:30 on 5 March and is headed
        // "Aujourd'hui", but at UTC+1 it is still 23:30 on 4 March, so there is no badge.
        QTest::newRow("UTC+3, 22:30 UTC the day before") << QByteArray("Europe/Moscow") << "2025-03-04T22:30:00Z"_q
                                                          << "Aujourd'hui"_q << "23h30"_q << false;
        QTest::newRow("UTC+2, older") << QByteArray("Africa/Lubumbashi") << "2025-03-03T09:05:00Z"_q
                                      << "Lundi 3 mar 2025"_q << "10h05"_q << false;
        // A time without an offset is read in the device's zone: 23:30 in Paris is 22:30 UTC in
        // winter, which gives 23h30 again at UTC+1.
        QTest::newRow("no zone is local") << QByteArray("Europe/Paris") << "2025-03-04T23:30:00"_q << "Hier"_q
                                          << "23h30"_q << false;
    }
    void dayLabels() {
        QFETCH(QByteArray, zone);
        QFETCH(QString, createdAt);
        QFETCH(QString, label);
        QFETCH(QString, time);
        QFETCH(bool, today);
        test::setDeviceTimeZone(zone);
        const QDateTime now = Clock::instance().now();
        const auto day = NotificationsScreenState::localDayOf(createdAt);
        // The day is optional and is dereferenced just below, so a time that gives no day has to
        // stop the test here.
        QVERIFY(day);
        QCOMPARE(NotificationsScreenState::getDateLabel(*day, now.toLocalTime().date()), label);
        const QDateTime at = parseIso8601OrThrow(createdAt).toUTC();
        QCOMPARE(NotificationsScreenState::bubbleTime(at), time);
        QCOMPARE(NotificationsScreenState::isToday(at, now), today);
    }

    // "Hier" by calendar days, also on the day after a daylight-saving change (Paris, 31 March 2025).
    void yesterdayAcrossDaylightSaving() {
        test::setDeviceTimeZone("Europe/Paris");
        // 30 March 2025 has only 23 hours in Paris. Counting elapsed time in whole blocks of 24
        // hours would give zero days between the two midnights, whereas calendar dates give one.
        QCOMPARE(NotificationsScreenState::getDateLabel(QDate(2025, 3, 30), QDate(2025, 3, 31)), "Hier"_q);
        QCOMPARE(NotificationsScreenState::getDateLabel(QDate(2025, 3, 5), QDate(2025, 3, 31)), "Mercredi 5 mar 2025"_q);
        QCOMPARE(NotificationsScreenState::getDateLabel(QDate(2024, 12, 29), QDate(2025, 3, 31)), "Dimanche 29 déc 2024"_q);
    }

    // --- Against the stand-in ---

    // The current month: its bounds in UTC, groups in first-seen order, an unreadable time in no group, a
    // refused row a blank under its heading; the navigation across the year and back.
    void monthAndNavigation() {
        auto screen = openLoaded();
        QCOMPARE(screen->getLabelMois(), "Mars 2025"_q);
        QVERIFY(screen->estMoisActuel());
        QCOMPARE(sent().size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(sent().front()["p_date_debut"].get<std::string>()), "2025-02-28T23:00:00.000Z"_q);
        QCOMPARE(QString::fromStdString(sent().front()["p_date_fin"].get<std::string>()), "2025-03-31T22:59:59.000Z"_q);
        // n2, at 23:30 UTC on 4 March, is already 5 March at UTC+1 and joins n1 under the first
        // heading. n3, with its null title, leaves a blank under the heading of 4 March, and n4,
        // whose time is "hier", adds no entry at all. That makes seven entries from five rows.
        QCOMPARE(kinds(*screen, "kind"), (QStringList{"heading"_q, "card"_q, "card"_q, "heading"_q, "blank"_q, "heading"_q, "card"_q}));
        QCOMPARE(kinds(*screen, "title"), (QStringList{"Aujourd'hui"_q, "Réunion"_q, "Sortie"_q, "Hier"_q, ""_q,
                                                        "Lundi 3 mar 2025"_q, "Rentrée"_q}));
        QCOMPARE(kinds(*screen, "time").at(1), "9h05"_q);
        QVERIFY(screen->entries()->value(2, "today").toBool());

        screen->allerMoisSuivant();  // not offered in the current month
        // A request that must not happen cannot be polled for, so the test gives it time to appear
        // before counting.
        QTest::qWait(100);
        QCOMPARE(sent().size(), std::size_t(1));
        screen->allerMoisPrecedent();
        // This wait works only because a month change turns loading on before it returns;
        // otherwise the check would pass at once and the comparisons below would see the previous
        // month.
        QTRY_VERIFY(!screen->loading());
        QCOMPARE(screen->getLabelMois(), "Février 2025"_q);
        QVERIFY(!screen->estMoisActuel());
        QCOMPARE(kinds(*screen, "title"), (QStringList{"Lundi 10 fév 2025"_q, "Février"_q}));
        screen->allerMoisPrecedent();
        QTRY_VERIFY(!screen->loading());
        // January and December have no canned reply of their own and get the default empty list,
        // which is how the empty month's subtitle can be checked.
        screen->allerMoisPrecedent();
        QTRY_VERIFY(!screen->loading());
        QCOMPARE(screen->getLabelMois(), "Décembre 2024"_q);
        QVERIFY(screen->empty());
        QCOMPARE(screen->emptySubtitle(), "pour Décembre 2024"_q);
        screen->allerMoisSuivant();
        QTRY_VERIFY(!screen->loading());
        QCOMPARE(screen->getLabelMois(), "Janvier 2025"_q);
        QCOMPARE(QString::fromStdString(sent().back()["p_date_debut"].get<std::string>()), "2024-12-31T23:00:00.000Z"_q);
    }

    // Quick month changes: the slow answer of March arriving after February's never replaces February's rows,
    // and the spinner ends only with February's.
    void staleMonthAnswers() {
        m_backend.setProcedure("query_notifications",
                               J{{"replies", J::array({monthReply("2025-02-28T23:00:00.000Z", J::array({row("n1", "Mars", "2025-03-05T08:05:00Z")}), 800),
                                                       monthReply("2025-01-31T23:00:00.000Z", J::array({row("f1", "Février", "2025-02-10T09:00:00Z")}), 100)})}});
        // openLoaded() is not used here because it would wait for March's answer; the month has to
        // change while that request is still under way.
        auto screen = std::make_unique<NotificationsScreenState>();
        screen->start();
        screen->allerMoisPrecedent();
        QTRY_COMPARE(screen->notifications().size(), std::size_t(1));
        // Checked once, without waiting: at about 100 ms February's rows are in, while March's
        // answer is not due until 800 ms, so a spinner tied to March would still be turning.
        QVERIFY(!screen->loading());
        QTest::qWait(1000);  // March's answer came meanwhile
        // Two requests show that March's was really sent, so the unchanged rows below come from
        // its late answer being ignored.
        QCOMPARE(sent().size(), std::size_t(2));
        QCOMPARE(screen->getLabelMois(), "Février 2025"_q);
        QCOMPARE(kinds(*screen, "title"), (QStringList{"Lundi 10 fév 2025"_q, "Février"_q}));
    }

    // A month failing after navigation shows no rows of the month before, and no notice.
    void failedMonthAfterNavigation() {
        J failure = J::parse(R"({"status": 500, "error": {"code": "P0001", "message": "panne"}})");
        J march = monthReply("2025-02-28T23:00:00.000Z", J::array({row("n1", "Mars", "2025-03-05T08:05:00Z")}));
        J entry = J::object();
        entry["replies"] = J::array({march});
        // The default answers months that no reply matches, so March loads its one row and
        // February gets the status 500.
        entry["default"] = failure;
        m_backend.setProcedure("query_notifications", entry);
        auto screen = openLoaded();
        // Makes sure there is a row that could wrongly stay on screen once February fails.
        QCOMPARE(screen->notifications().size(), std::size_t(1));
        screen->allerMoisPrecedent();
        QTRY_VERIFY(!screen->loading());
        QTRY_COMPARE(sent().size(), std::size_t(2));
        QVERIFY(screen->empty());
        QCOMPARE(screen->entries()->count(), 0);
        QVERIFY(!NoticeHost::instance().showing());
    }

    // One foreground message: exactly one more request, for the month shown; none once the screen is gone.
    void foregroundMessageReloads() {
        auto screen = openLoaded();
        // Moving to February first tells a reload of the month shown apart from a reload of the
        // current month, which would send March's start.
        screen->allerMoisPrecedent();
        QTRY_VERIFY(!screen->loading());
        m_backend.clearRequests();
        m_messaging->sendForeground({{"title", "x"}});
        QTRY_COMPARE(sent().size(), std::size_t(1));
        // QTRY_COMPARE stops at the first request, so this pause is what would reveal a second one
        // for the same message.
        QTest::qWait(200);
        QCOMPARE(sent().size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(sent().front()["p_date_debut"].get<std::string>()), "2025-01-31T23:00:00.000Z"_q);
        // The reload must be over before the screen is destroyed, so that the last part tests only
        // the message arriving with no screen left to react.
        QTRY_VERIFY(!screen->loading());
        screen.reset();
        m_messaging->sendForeground();
        QTest::qWait(200);
        QCOMPARE(sent().size(), std::size_t(1));
    }

    // Without a stored session the load still has to end, since openLoaded() waits for it, and it
    // must do so without asking the backend.
    void noSessionShowsEmptyMonth() {
        m_secure->entries.clear();
        auto screen = openLoaded();
        QVERIFY(screen->empty());
        QVERIFY(sent().empty());
    }

    void closedDuringRequest() {
        m_backend.setProcedure("query_notifications", J{{"body", J::array({row("n1", "Mars", "2025-03-05T08:05:00Z")})}, {"delay_ms", 300}});
        auto screen = std::make_unique<NotificationsScreenState>();
        screen->start();
        // The screen is destroyed only once the backend has the request, so the answer, held back
        // by 300 ms, arrives with no screen to receive it.
        QTRY_COMPARE(sent().size(), std::size_t(1));
        screen.reset();
        // Keeps the event loop running past the delay so that the late answer is delivered; the
        // test passes if handling it does not touch the destroyed screen and crash.
        QTest::qWait(500);
    }
};

// The test class is declared in this source file, so its generated meta-object code has to be
// included after it, and QTEST_MAIN supplies the application object whose event loop the waits
// depend on.
QTEST_MAIN(TestNotificationsScreen)
#include "tst_notifications_screen.moc"
