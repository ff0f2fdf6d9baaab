// The parent's day against the local stand-in backend: the child lookup, the three loads and what they send,
// the day record kept offline, the offline and failure paths, the calendar's rules, stale answers of two quick
// day choices, and closing the screen during its requests; and the pure rules of the day under several zones.
#include "core/app_exception.h"
#include "core/time_zones.h"
#include "kit/notice_host.h"
#include "platform/backend_client.h"
#include "core/clock.h"
#include "platform/link_monitor.h"
#include "platform/preferences_store.h"
#include "platform/secure_store.h"
#include "screens/parent/parent_activities_screen.h"
#include "services/connectivity_service.h"
#include "services/secure_storage_service.h"
#include "support/test_support.h"

#include "dev_backend.h"

#include <QTest>

using namespace tavrin;
using tavrin::parent::ActivitiesScreenState;
using J = dev::DevJson;

namespace {

// The size is the literal's byte count, not its character count, so accented text such as "École"
// goes to fromUtf8 with its exact UTF-8 length.
QString operator""_q(const char* text, std::size_t size) { return QString::fromUtf8(text, qsizetype(size)); }

// Signed-in user that init() puts in the secure store under "user_session". Its p1, Parent and s1
// return as p_user_id, p_role and p_school_id in the request bodies compared in firstLoad, so a
// change here has to be made there too.
const QString kSession = QStringLiteral(
    R"({"userId":"p1","role":"Parent","schoolId":"s1","fullName":"Mukendi Grace","schoolName":"École","matricule":"PAR1"})");
// Storage key of the day's record: class c1, student s7, then the ISO day. The two ids are those
// of the child row in scenario(), and rowSplit checks that activitiesKey() builds this same text.
const QString kKey5 = QStringLiteral("c1_s7_activities_2025-03-05");
// Save time without a zone suffix; the offline band shows it as "04/03/2025 à 18h07".
const QString kCopyDate = QStringLiteral("2025-03-04T18:07:00.000");

// One row of each list, one of no list ("suspensions" plural), in a mixed order; keys and values as sent.
const char* kDayRows = R"([
  {"id":"d1","source":"discipline","type_data":"Retard","subject_name":null,"extra":1.5},
  {"id":"a1","source":"attendance","status":"late"},
  {"id":"h1","source":"homework","type_data":"homework","subject_name":"Maths","date_given":"2025-03-03","due_date":"2025-03-12"},
  {"id":"t1","source":"homework","type_data":"test","subject_name":"Français"},
  {"id":"x1","source":"suspensions","type_data":"Congé"},
  {"id":"i1","source":"homework","type_data":"interrogation","subject_name":null},
  {"id":"n1","source":"homework","type_data":"interrogation_announced","subject_name":"Histoire","due_date":"2025-03-10"},
  {"id":"a2","source":"attendance","status":"present"},
  {"id":"s1","source":"suspension","type_data":null},
  {"id":"h2","source":"homework","type_data":"homework","subject_name":"Sciences","date_given":"2025-03-04","due_date":"2025-03-05"}
])";

// Expected split of kDayRows, compared as text, so the order of the members and of the keys inside
// a row counts. Attendance, discipline and suspension rows go by "source"; homework rows are
// divided over four lists by "type_data". Rows keep their relative order (h1 before h2), the
// unknown "extra" key survives, and x1 is dropped because its source is "suspensions" and not
// "suspension".
const char* kDayRecord =
    R"({"attendance":[{"id":"a1","source":"attendance","status":"late"},{"id":"a2","source":"attendance","status":"present"}],)"
    R"("homework":[{"id":"h1","source":"homework","type_data":"homework","subject_name":"Maths","date_given":"2025-03-03","due_date":"2025-03-12"},)"
    R"({"id":"h2","source":"homework","type_data":"homework","subject_name":"Sciences","date_given":"2025-03-04","due_date":"2025-03-05"}],)"
    R"("tests":[{"id":"t1","source":"homework","type_data":"test","subject_name":"Français"}],)"
    R"("interrogations_today":[{"id":"i1","source":"homework","type_data":"interrogation","subject_name":null}],)"
    R"("interrogations_announced":[{"id":"n1","source":"homework","type_data":"interrogation_announced","subject_name":"Histoire","due_date":"2025-03-10"}],)"
    R"("discipline":[{"id":"d1","source":"discipline","type_data":"Retard","subject_name":null,"extra":1.5}],)"
    R"("suspensions":[{"id":"s1","source":"suspension","type_data":null}]})";

// Parses the text first, so the backend sends a JSON value and not a quoted string.
J procedureReply(const char* body) { return J{{"body", J::parse(body)}}; }

// Reply chosen by the p_date of the request, which lets one scenario answer several days
// differently whatever order they are asked in. The delay is written only when positive; the
// stale-answer test uses it to decide which day answers last.
J dayReply(const char* day, J body, int delayMs = 0) {
    J reply{{"match", {{"p_date", day}}}, {"body", std::move(body)}};
    if (delayMs > 0) reply["delay_ms"] = delayMs;
    return reply;
}

// Error in the shape of a database exception: P0001 is PostgreSQL's code for a raised exception,
// sent with HTTP status 500.
J failure() {
    return J{{"status", 500}, {"error", {{"code", "P0001"}, {"message", "base indisponible"}, {"details", nullptr}, {"hint", nullptr}}}};
}

// Replies for the whole opening of the screen; just the day's entry differs between callers. The
// dates are chosen to meet the day rows: the holiday of 10 to 14 March covers h1's due date of the
// 12th, and of the two upcoming tests Chimie falls on the faked today, so it is in the loaded list
// but not among the cards expected by firstLoad.
J scenario(J dayEntry) {
    return J{{"procedures",
              {{"set_app_context", {{"body", nullptr}}},
               {"query_parent_data", procedureReply(R"([{"student_id":"s7","class_id":"c1","full_name":"Amani"}])")},
               {"query_parent_activities", std::move(dayEntry)},
               {"query_school_suspensions",
                procedureReply(R"([{"start_date":"2025-03-10","end_date":"2025-03-14","label":"Congé de carnaval"}])")},
               {"query_upcoming_interrogations",
                procedureReply(R"([{"scheduled_date":"2025-03-05","subject_name":"Chimie"},)"
                               R"({"scheduled_date":"2025-03-20","subject_name":"Physique","teacher_name":"M. Ilunga","description":"Chapitre 3"}])")}}}};
}

// Reads one role from each row of the entries model, section headings included. An index in the
// result is therefore also the index for value() and tapEntry().
QStringList entryTexts(ActivitiesScreenState& s, const char* role) {
    QStringList out;
    for (int i = 0; i < s.entries()->count(); ++i) out << s.entries()->value(i, role).toString();
    return out;
}

// Gives an empty string while no notice is showing, so the text of an earlier, hidden notice
// cannot satisfy a comparison.
QString notice() { return NoticeHost::instance().showing() ? NoticeHost::instance().message() : QString(); }

}  // namespace

// Qt Test runs initTestCase() once, then init() and cleanup() around each test function and each
// of its data rows. A slot named like a test plus "_data" supplies that test's rows. The backend
// lives for the whole run, while stores and link monitor are replaced in init().
class TestActivitiesScreen : public QObject {
    Q_OBJECT

    dev::DevBackend m_backend;
    // Shared with the application's preferences, so a test can plant a saved record or read what
    // the screen wrote without going through the screen.
    std::shared_ptr<InMemoryPreferencesStore> m_prefs;
    std::shared_ptr<InMemorySecureStore> m_secure;
    // Kept so that a test can drop the network while a screen is already open.
    std::shared_ptr<FakeLinkMonitor> m_links;

    // Starts a screen and waits for the child lookup, then for the day's load. The suspensions and
    // upcoming tests may still be on their way, so tests that need them wait for those lists
    // themselves.
    std::unique_ptr<ActivitiesScreenState> openLoaded() {
        auto screen = std::make_unique<ActivitiesScreenState>();
        screen->start();
        // The QTRY macros leave the enclosing function with a bare return on failure, which would
        // not compile in a function returning a pointer; hence the void lambda. After a timeout
        // the failure is recorded, but the screen is still returned and the caller goes on.
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(!screen->loading(), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(!screen->dayLoading(), 10000);
        }();
        return screen;
    }
    // A missing key gives an empty string, which callers use as "not saved yet". A value stored as
    // another type makes std::get throw.
    QString stored(const QString& key) const {
        auto it = m_prefs->entries.find(key);
        return it == m_prefs->entries.end() ? QString() : std::get<QString>(*it);
    }
    // Plants a record together with its "_date" companion, the pair of keys that firstLoad finds
    // after a successful load.
    void storeCopy(const QString& key, const QString& text) {
        m_prefs->entries.insert(key, text);
        m_prefs->entries.insert(key + QStringLiteral("_date"), kCopyDate);
    }
    // JSON bodies of the requests made to one procedure. The result may be empty, so establish
    // that the request was made before calling front().
    std::vector<J> sent(const char* procedure) const {
        std::vector<J> out;
        for (const auto& r : m_backend.requests())
            if (r.procedure() == procedure) out.push_back(r.json());
        return out;
    }
    // Names of the called procedures without set_app_context, so that counts and exact comparisons
    // cover the screen's data loads alone.
    QStringList procedures() const {
        QStringList out;
        for (const auto& p : m_backend.procedures())
            if (p != "set_app_context") out << QString::fromStdString(p);
        return out;
    }

private Q_SLOTS:
    // The folders are isolated before anything else runs, and the backend has to be started before
    // its base URL is handed to the client.
    void initTestCase() {
        test::isolateAppFolders();
        test::setDeviceTimeZone("Africa/Kinshasa");
        m_backend.start();
        BackendClient::instance().initialize(QString::fromStdString(m_backend.baseUrl()), QStringLiteral("public-key"));
    }
    // New stores for each test and data row: a record saved by an earlier one would otherwise be
    // found as an offline copy and change the result.
    void init() {
        m_prefs = std::make_shared<InMemoryPreferencesStore>();
        setPreferencesForTesting(m_prefs);
        m_secure = std::make_shared<InMemorySecureStore>();
        m_secure->entries.insert(QStringLiteral("user_session"), kSession);
        SecureStorageService::instance().setStoreForTesting(m_secure);
        m_links = std::make_shared<FakeLinkMonitor>(LinkTypes{LinkType::Wifi});
        ConnectivityService::instance().setMonitorForTesting(m_links);
        // 5 March answers with the mixed rows, any other day with an empty list. A test that wants
        // something else replaces single procedures afterwards and before it opens the screen.
        m_backend.setScenario(scenario(J{{"replies", J::array({dayReply("2025-03-05", J::parse(kDayRows))})},
                                         {"default", {{"body", J::array()}}}}));
        // Drops what the previous test sent, because the backend is shared and the tests compare
        // exact lists of calls.
        m_backend.clearRequests();
        NoticeHost::instance().clear();
        // 09:00 UTC is 10:00 in Kinshasa, so both agree on the date. Due dates, cards marked
        // "aujourd'hui" and kKey5 all depend on this day.
        Clock::instance().setFake(test::utc(2025, 3, 5, 9, 0));  // Wednesday 5 March 2025
    }
    // Runs after a failed test as well. The clock, the notice host and the device zone are
    // process-wide, and the zone-driven tests below leave the last tested zone set.
    void cleanup() {
        Clock::instance().setReal();
        NoticeHost::instance().clear();
        test::setDeviceTimeZone("Africa/Kinshasa");
    }

    // --- Pure rules, under every device zone ---

    void rowSplit() {
        // The rows are mixed on purpose: the result must depend on their fields, not on their
        // position.
        const Json record = ActivitiesScreenState::dayRecord(Json::parse(kDayRows));
        QCOMPARE(dumpCompact(record), QString::fromUtf8(kDayRecord));
        QVERIFY(ActivitiesScreenState::isDayRecord(record));
        // With no rows all seven members are still written, each as an empty list.
        QCOMPARE(dumpCompact(ActivitiesScreenState::dayRecord(Json::array())),
                 QStringLiteral(R"({"attendance":[],"homework":[],"tests":[],"interrogations_today":[],"interrogations_announced":[],"discipline":[],"suspensions":[]})"));
        // Splitting fresh rows throws on an element that is no object, whereas checking a stored
        // record merely answers false: a bad reply is an error, a bad copy is treated as absent.
        QVERIFY_THROWS_EXCEPTION(ScreenException, ActivitiesScreenState::dayRecord(Json::parse(R"([1])")));
        // Read back: a missing or null member is an empty list; an element that is no object fails the check.
        QVERIFY(ActivitiesScreenState::isDayRecord(Json::parse(R"({"attendance":null})")));
        QVERIFY(!ActivitiesScreenState::isDayRecord(Json::parse(R"({"discipline":[3]})")));
        QVERIFY(!ActivitiesScreenState::isDayRecord(Json::parse(R"([])")));
        QCOMPARE(ActivitiesScreenState::activitiesKey("c1"_q, "s7"_q, QDate(2025, 3, 5)), kKey5);
        // The year is not padded to four digits.
        QCOMPARE(ActivitiesScreenState::dayText(QDate(999, 1, 2)), "999-01-02"_q);
    }

    // The cases are repeated for each device zone with the same expected label, since the result
    // may not depend on where the device is.
    void suspensionLabel_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("due");
        QTest::addColumn<QString>("periods");
        QTest::addColumn<QString>("label");  // "-": nothing
        const QString period = QStringLiteral(R"([{"start_date":"2025-03-10","end_date":"2025-03-14","label":"L"}])");
        for (const QByteArray& zone : test::deviceTimeZones()) {
            // Names the row after zone and case and fills the first column. Each call then streams
            // the other values, which must follow the order and the types of addColumn.
            auto row = [&](const char* name) -> QTestData& { return QTest::addRow("%s, %s", zone.constData(), name) << zone; };
            row("inside") << "2025-03-12"_q << period << "L"_q;
            row("first day") << "2025-03-10"_q << period << "L"_q;
            row("last day") << "2025-03-14"_q << period << "L"_q;
            row("day after") << "2025-03-15"_q << period << "-"_q;
            row("day before") << "2025-03-09"_q << period << "-"_q;
            // A time is taken on Kinshasa's date: 23:30 UTC on the 9th is the 10th there.
            row("time, Kinshasa next day") << "2025-03-09T23:30:00Z"_q << period << "L"_q;
            // Kinshasa is one hour ahead of UTC: 22:59Z is 23:59 on the 14th, the last day of the
            // period, while 23:00Z in the next case is already midnight on the 15th.
            row("time, Kinshasa same day") << "2025-03-14T22:59:00Z"_q << period << "L"_q;
            row("time after the period") << "2025-03-14T23:00:00Z"_q << period << "-"_q;
            row("empty") << QString() << period << "-"_q;
            row("unreadable") << "bientôt"_q << period << "-"_q;
            row("null label") << "2025-03-12"_q << "[{\"start_date\":\"2025-03-10\",\"end_date\":\"2025-03-14\",\"label\":null}]"_q << "-"_q;
            // mid(1) removes the opening bracket so the two arrays join into one. The second
            // period does cover 12 March, yet nothing is expected: a null end date met first stops
            // the search instead of being skipped.
            row("null end first") << "2025-03-12"_q
                                   << ("[{\"start_date\":\"2025-01-01\",\"end_date\":null,\"label\":\"X\"},"_q + period.mid(1))
                                   << "-"_q;
            // chopped(1) removes the closing bracket to append a period. 2 April misses 10 to 14
            // March and must still be found in 1 to 5 April, so a miss does not end the search.
            row("second period") << "2025-04-02"_q
                                  << (period.chopped(1) + ",{\"start_date\":\"2025-04-01\",\"end_date\":\"2025-04-05\",\"label\":\"Pâques\"}]"_q)
                                  << "Pâques"_q;
        }
    }
    void suspensionLabel() {
        QFETCH(QByteArray, zone);
        QFETCH(QString, due);
        QFETCH(QString, periods);
        QFETCH(QString, label);
        // The zone has to be set before the call under test.
        test::setDeviceTimeZone(zone);
        const Json rows = Json::parse(periods.toStdString());
        const std::vector<Json> list(rows.begin(), rows.end());
        const std::optional<QString> got = ActivitiesScreenState::getSuspensionLabel(due, list);
        // "-" stands for an empty optional, so no case may use it as a real label.
        QCOMPARE(got.value_or("-"_q), label);
    }

    void formatDateString_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        for (const QByteArray& zone : test::deviceTimeZones()) {
            auto row = [&](const char* name) -> QTestData& { return QTest::addRow("%s, %s", zone.constData(), name) << zone; };
            row("bare day") << "2025-03-12"_q << "12/03/2025"_q;  // never a day early east of UTC+1
            row("first of the year") << "2025-01-01"_q << "01/01/2025"_q;
            row("short year") << "999-01-02"_q << "02/01/999"_q;
            // A text with a time is shown by its date in Kinshasa: 23:30Z on the 4th is 00:30 on
            // the 5th there.
            row("UTC time, next day in Kinshasa") << "2025-03-04T23:30:00Z"_q << "05/03/2025"_q;
            // The offset is applied before the date is taken: 00:30 at +02:00 is 22:30Z on the
            // 4th, or 23:30 in Kinshasa, so the shown day is earlier than the written one.
            row("offset time") << "2025-03-05T00:30:00+02:00"_q << "04/03/2025"_q;
            row("empty") << QString() << QString();
            // Text that is no date is shown as it came, so the parent still sees what was entered.
            row("unreadable") << "le 12 mars"_q << "le 12 mars"_q;
        }
    }
    void formatDateString() {
        QFETCH(QByteArray, zone);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        test::setDeviceTimeZone(zone);
        QCOMPARE(ActivitiesScreenState::formatDateString(text), shown);
    }

    // The heading has an unpadded day and a capitalised French month, unlike the padded dd/MM/yyyy
    // of formatDateString.
    void headingText() {
        QCOMPARE(ActivitiesScreenState::headingText(QDate(2025, 3, 5)), "Activités du 5 Mars 2025"_q);
        QCOMPARE(ActivitiesScreenState::headingText(QDate(2024, 12, 31)), "Activités du 31 Décembre 2024"_q);
    }

    // --- Against the stand-in ---

    // The first load: the child, then the day (p_date of the device's date), the periods and the upcoming tests;
    // the record is stored as the split of the rows sent, and the sections show in their order.
    void firstLoad() {
        auto screen = openLoaded();
        // openLoaded() does not wait for these two lists, and the cards checked below need both:
        // the holiday label for Maths and the Physique card.
        QTRY_COMPARE(screen->upcomingInterrogations().size(), std::size_t(2));
        QTRY_COMPARE(screen->schoolSuspensions().size(), std::size_t(1));
        // The lookup must come first because its class and student ids go into the later requests.
        QCOMPARE(procedures().first(), "query_parent_data"_q);
        QCOMPARE(procedures().size(), 4);
        for (const char* p : {"query_parent_activities", "query_school_suspensions", "query_upcoming_interrogations"})
            QVERIFY2(procedures().contains(QString::fromLatin1(p)), p);
        // The whole body is compared, so an extra or missing parameter fails too. For the day's
        // request just the date and the two ids are checked.
        QCOMPARE(QString::fromStdString(sent("query_parent_data").front().dump()),
                 "{\"p_role\":\"Parent\",\"p_school_id\":\"s1\",\"p_user_id\":\"p1\"}"_q);
        const J day = sent("query_parent_activities").front();
        QCOMPARE(QString::fromStdString(day["p_date"].get<std::string>()), "2025-03-05"_q);
        QCOMPARE(QString::fromStdString(day["p_class_id"].get<std::string>()), "c1"_q);
        QCOMPARE(QString::fromStdString(day["p_student_id"].get<std::string>()), "s7"_q);
        QCOMPARE(QString::fromStdString(sent("query_upcoming_interrogations").front().dump()),
                 "{\"p_class_id\":\"c1\",\"p_role\":\"Parent\",\"p_school_id\":\"s1\",\"p_user_id\":\"p1\"}"_q);

        // The saved text is the split record, not the rows as received, since offline reading
        // expects that shape.
        QCOMPARE(stored(kKey5), QString::fromUtf8(kDayRecord));
        QVERIFY(m_prefs->entries.contains(kKey5 + "_date"_q));
        QVERIFY(stored("c1_upcoming_interrogations"_q).contains("Physique"_q));
        QVERIFY(!screen->offline());
        QVERIFY(!screen->noChild());
        QCOMPARE(screen->heading(), "Activités du 5 Mars 2025"_q);
        QCOMPARE(screen->list(ActivitiesScreenState::Attendance).size(), std::size_t(2));

        // Headings and cards share one flat list, and the indexes used below count through it.
        // "Férié / Vacances" comes from the suspension row s1, "Matière inconnue" replaces the
        // null subject of i1, and Chimie is absent because it is dated today.
        QCOMPARE(entryTexts(*screen, "title"),
                 (QStringList{"Férié / Vacances"_q, "Présence"_q, "Discipline"_q, "Retard disciplinaire"_q,
                              "Devoirs"_q, "Maths"_q, "Sciences"_q, "Avis d'interrogation"_q, "Histoire"_q,
                              "Interrogations"_q, "Français"_q, "Interrogations"_q, "Matière inconnue"_q,
                              "Interrogations à venir"_q, "Physique"_q}));
        const QStringList subtitles = entryTexts(*screen, "subtitle");
        QCOMPARE(subtitles.at(1), "Retard"_q);  // only the first attendance row counts
        QCOMPARE(subtitles.at(3), "Aucun motif renseigné"_q);
        // h1 is due on 12 March, inside the holiday of 10 to 14 March, so the holiday's label
        // follows the date.
        QCOMPARE(subtitles.at(5), "Donné le : 03/03/2025\nÀ rendre le : 12/03/2025 (Congé de carnaval)"_q);
        // h2 is due on 5 March, the faked today, which replaces the two date lines and makes this
        // the card that answers a tap below.
        QCOMPARE(subtitles.at(6), "Devoir à rendre aujourd'hui"_q);
        QCOMPARE(subtitles.at(8), "Le professeur a signalé une interrogation prévue le 10/03/2025"_q);
        QCOMPARE(subtitles.at(10), "Interrogation donnée aujourd'hui"_q);
        QCOMPARE(subtitles.at(12), "Interrogation prévue aujourd'hui !"_q);
        QCOMPARE(subtitles.at(14), "Prévue le 20/03/2025\nProf : M. Ilunga\nChapitre 3"_q);
        QCOMPARE(screen->entries()->value(6, "color").toString(), "#ff991b1b"_q);
        QCOMPARE(screen->entries()->value(3, "color").toString(), "#ff92400e"_q);

        // Only the due-today card reacts: its notice on dark blue.
        screen->tapEntry(5);
        QVERIFY(!NoticeHost::instance().showing());
        QVERIFY(screen->entries()->value(6, "tappable").toBool());
        screen->tapEntry(6);
        QCOMPARE(notice(), "Aujourd'hui est le jour de remise pour : Sciences"_q);
        QCOMPARE(NoticeHost::instance().background(), QColor::fromRgba(0xFF1E3A8A));
    }

    // An empty list is the normal "no child" case and raises no notice. A row with a null class or
    // a numeric student id is an error instead. The null QString of the last row makes
    // childLookup() send the HTTP failure.
    void childLookup_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("noChild");
        QTest::addColumn<bool>("errorNotice");
        QTest::newRow("no child") << "[]"_q << true << false;
        QTest::newRow("null class") << "[{\"student_id\":\"s7\",\"class_id\":null}]"_q << false << true;
        QTest::newRow("number id") << "[{\"student_id\":7,\"class_id\":\"c1\"}]"_q << false << true;
        QTest::newRow("backend error") << QString() << false << true;
    }
    void childLookup() {
        QFETCH(QString, reply);
        QFETCH(bool, noChild);
        QFETCH(bool, errorNotice);
        // Set before opening, because the lookup is sent as the screen starts.
        m_backend.setProcedure("query_parent_data", reply.isEmpty() ? failure() : J{{"body", J::parse(reply.toStdString())}});
        auto screen = openLoaded();
        QCOMPARE(screen->noChild(), noChild);
        if (errorNotice) {
            QTRY_COMPARE(notice(), "Erreur de chargement"_q);
            QCOMPARE(NoticeHost::instance().background(), QColor::fromRgba(0xFF991B1B));
        }
        // Gives an unwanted follow-up request time to arrive; an immediate check would pass even
        // if one had just been sent.
        QTest::qWait(200);
        QCOMPARE(procedures(), QStringList{"query_parent_data"_q});  // nothing else is loaded
        QCOMPARE(screen->entries()->count(), 0);
    }

    // Offline: the day's record with its date, or the band with "Non disponible" and the offline empty text.
    void offline() {
        // The backend keeps running; just the link monitor reports no network. The day must
        // therefore come from storage because of the reported state, not because a request failed.
        m_links->setLinks({LinkType::None});
        storeCopy(kKey5, QString::fromUtf8(kDayRecord));
        auto screen = openLoaded();
        QVERIFY(screen->offline());
        QCOMPARE(screen->lastUpdateText(), "04/03/2025 à 18h07"_q);
        QCOMPARE(screen->list(ActivitiesScreenState::Discipline).size(), std::size_t(1));
        QVERIFY(procedures().count("query_parent_activities"_q) == 0);

        // Another day without a record: emptied, still offline, the band keeps its date.
        screen->onDaySelected(QDate(2025, 3, 6), QDate(2025, 3, 6));
        QTRY_VERIFY(!screen->dayLoading());
        QVERIFY(screen->offline());
        QVERIFY(screen->showEmpty());
        QCOMPARE(screen->lastUpdateText(), "04/03/2025 à 18h07"_q);
        QCOMPARE(screen->emptyMessage(),
                 "Aucune donnée disponible - connectez-vous une première fois pour activer le mode hors ligne"_q);
        QCOMPARE(screen->emptyIcon(), "cloud_off"_q);
    }

    // The store is new, so no earlier save date exists for the band to keep, unlike the second
    // half of offline().
    void offlineWithoutCopy() {
        m_links->setLinks({LinkType::None});
        auto screen = openLoaded();
        QVERIFY(screen->offline());
        QCOMPARE(screen->lastUpdateText(), "Non disponible"_q);
        QVERIFY(screen->showEmpty());
    }

    // A stored record of the wrong shape counts as none: the lists are emptied and the spinner ends.
    void damagedCopyCountsAsNone() {
        // Loads real rows first: the lists must be seen to be emptied, which proves nothing if
        // they were empty from the start.
        auto screen = openLoaded();
        QVERIFY(!screen->list(ActivitiesScreenState::Homework).empty());
        m_links->setLinks({LinkType::None});
        // The elements are numbers, not objects, so isDayRecord() rejects the text although it is
        // valid JSON.
        storeCopy("c1_s7_activities_2025-03-06"_q, "{\"discipline\":[1,2]}"_q);
        screen->onDaySelected(QDate(2025, 3, 6), QDate(2025, 3, 6));
        QTRY_VERIFY(!screen->dayLoading());
        // Covers the seven lists by casting 0 to 6; the bound has to grow with the enum.
        for (int i = 0; i < 7; ++i) QVERIFY(screen->list(ActivitiesScreenState::List(i)).empty());
    }

    // Online, a failure and no record of the newly chosen day: the previous day's lists are gone, no notice;
    // with a record, the record shows with the band.
    void failureOfNewDay() {
        // Upcoming tests count as content whatever day is chosen, so they are emptied here;
        // otherwise showEmpty() would stay false.
        m_backend.setProcedure("query_upcoming_interrogations", J{{"body", J::array()}});
        m_backend.setProcedure("query_parent_activities",
                               J{{"replies", J::array({dayReply("2025-03-05", J::parse(kDayRows))})}, {"default", failure()}});
        auto screen = openLoaded();
        QVERIFY(!screen->showEmpty());
        // Clears any notice of the opening, so the check further down sees only what the failed
        // day raises.
        NoticeHost::instance().clear();
        screen->onDaySelected(QDate(2025, 3, 3), QDate(2025, 3, 3));
        QTRY_VERIFY(!screen->dayLoading());
        QVERIFY(screen->showEmpty());
        QVERIFY(!screen->offline());
        QCOMPARE(screen->emptyMessage(), "Aucune activité enregistrée ce jour"_q);
        QCOMPARE(screen->heading(), "Activités du 3 Mars 2025"_q);
        // A notice could be posted after the spinner has ended, so its absence is checked a little
        // later.
        QTest::qWait(100);
        QVERIFY(!NoticeHost::instance().showing());

        storeCopy("c1_s7_activities_2025-03-04"_q, QString::fromUtf8(kDayRecord));
        screen->onDaySelected(QDate(2025, 3, 4), QDate(2025, 3, 4));
        QTRY_VERIFY(!screen->dayLoading());
        // The link is still up here: offline() also becomes true when a failed request is replaced
        // by a stored copy, because the band must tell the parent how old the data is.
        QVERIFY(screen->offline());
        QCOMPARE(screen->list(ActivitiesScreenState::Tests).size(), std::size_t(1));
    }

    // A Sunday changes nothing and sends nothing; a Monday loads; the same day again loads again; a month change
    // moves only the calendar.
    void calendarRules() {
        // All the opening loads are awaited before the log is cleared, so none of them can be
        // counted as a reaction to the calendar.
        auto screen = openLoaded();
        QTRY_COMPARE(screen->upcomingInterrogations().size(), std::size_t(2));
        QTRY_COMPARE(screen->schoolSuspensions().size(), std::size_t(1));
        m_backend.clearRequests();
        // 9 March 2025 is a Sunday. Both the screen and its calendar must keep the 5th, or the
        // highlighted day would no longer match the lists.
        screen->onDaySelected(QDate(2025, 3, 9), QDate(2025, 3, 9));
        QTest::qWait(200);
        QVERIFY(procedures().isEmpty());
        QCOMPARE(screen->selectedDay(), QDate(2025, 3, 5));
        QCOMPARE(screen->calendar()->selectedDay(), QDate(2025, 3, 5));

        screen->calendar()->nextMonth();
        QCOMPARE(screen->focusedDay(), QDate(2025, 4, 1));
        QCOMPARE(screen->selectedDay(), QDate(2025, 3, 5));
        QTest::qWait(100);
        QVERIFY(procedures().isEmpty());

        screen->onDaySelected(QDate(2025, 3, 10), QDate(2025, 3, 10));
        // The exact comparison also shows that a new day reloads neither the child, the holidays
        // nor the upcoming tests.
        QTRY_COMPARE(procedures(), QStringList{"query_parent_activities"_q});
        QCOMPARE(QString::fromStdString(sent("query_parent_activities").front()["p_date"].get<std::string>()),
                 "2025-03-10"_q);
        QTRY_VERIFY(!screen->dayLoading());
        // The calendar had been moved to April; choosing 10 March brings it back to the month of
        // the chosen day.
        QCOMPARE(screen->calendar()->focusedDay(), QDate(2025, 3, 10));
        screen->onDaySelected(QDate(2025, 3, 10), QDate(2025, 3, 10));
        QTRY_COMPARE(procedures().size(), 2);
    }

    // Two quick day choices, answered in either order: only the day selected last changes the lists, and the
    // spinner ends only with it; the earlier answer still saves its own record.
    void staleDayAnswers_data() {
        // Delays in milliseconds for 6 and 7 March; the 900 ms gap fixes which answer arrives
        // last.
        QTest::addColumn<int>("firstDelay");
        QTest::addColumn<int>("secondDelay");
        QTest::newRow("earlier answers last") << 900 << 0;
        QTest::newRow("earlier answers first") << 0 << 900;
    }
    void staleDayAnswers() {
        QFETCH(int, firstDelay);
        QFETCH(int, secondDelay);
        const J a = J::parse(R"([{"source":"discipline","type_data":"Renvoi","subject_name":"A"}])");
        const J b = J::parse(R"([{"source":"discipline","type_data":"Exclusion","subject_name":"B"}])");
        // 5 March is empty, so the discipline list starts empty and anything in it later must come
        // from one of the two chosen days.
        m_backend.setProcedure("query_parent_activities",
                               J{{"replies", J::array({dayReply("2025-03-05", J::array()), dayReply("2025-03-06", a, firstDelay),
                                                       dayReply("2025-03-07", b, secondDelay)})}});
        auto screen = openLoaded();
        screen->onDaySelected(QDate(2025, 3, 6), QDate(2025, 3, 6));
        screen->onDaySelected(QDate(2025, 3, 7), QDate(2025, 3, 7));
        QVERIFY(screen->dayLoading());
        // With the later day delayed there is a moment when just the earlier answer has arrived.
        // Its saved record marks that moment; the spinner must still turn and the list must still
        // be empty.
        if (secondDelay > 0) {
            QTRY_VERIFY(!stored("c1_s7_activities_2025-03-06"_q).isEmpty());  // the earlier answer came
            QTest::qWait(50);
            QVERIFY(screen->dayLoading());
            QVERIFY(screen->list(ActivitiesScreenState::Discipline).empty());
        }
        QTRY_VERIFY_WITH_TIMEOUT(!screen->dayLoading(), 5000);
        // In the other order the 7th is shown first and the 6th arrives about 900 ms later.
        // Waiting for its record, then a little longer, gives the stale answer its chance to
        // overwrite the lists before they are checked.
        QTRY_VERIFY_WITH_TIMEOUT(!stored("c1_s7_activities_2025-03-06"_q).isEmpty(), 5000);
        QTest::qWait(100);
        QCOMPARE(screen->heading(), "Activités du 7 Mars 2025"_q);
        QCOMPARE(screen->list(ActivitiesScreenState::Discipline).size(), std::size_t(1));
        // Row 0 is the section heading, row 1 the card, whose subtitle is the subject: "B" belongs
        // to the 7th, "A" would be the stale day.
        QCOMPARE(screen->entries()->value(1, "subtitle").toString(), "B"_q);
        QVERIFY(stored("c1_s7_activities_2025-03-06"_q).contains("Renvoi"_q));
    }

    // An online failure of the upcoming tests leaves the list as it was; offline, the stored list shows.
    void upcomingCopy() {
        // Planted before the online opening, so the empty list below shows that an online failure
        // does not fall back to the copy, as the day's load does.
        storeCopy("c1_upcoming_interrogations"_q, "[{\"scheduled_date\":\"2025-04-01\",\"subject_name\":\"Copie\"}]"_q);
        m_backend.setProcedure("query_upcoming_interrogations", failure());
        {
            auto screen = openLoaded();
            // A failure leaves no visible change to wait for, hence the fixed pause.
            QTest::qWait(300);
            QVERIFY(screen->upcomingInterrogations().empty());
        }
        m_links->setLinks({LinkType::None});
        auto screen = openLoaded();
        QTRY_COMPARE(screen->upcomingInterrogations().size(), std::size_t(1));
        // Upcoming tests alone are enough to keep the empty text away, even without a record of
        // the day.
        QVERIFY(!screen->showEmpty());
    }

    // Closed during each of its requests: nothing crashes, the day's record is still saved.
    void closedDuringRequests() {
        // The 400 ms delays hold both requests open while the screen is destroyed.
        m_backend.setProcedure("query_parent_activities",
                               J{{"replies", J::array({dayReply("2025-03-05", J::parse(kDayRows), 400)})}});
        m_backend.setProcedure("query_school_suspensions", J{{"body", J::array()}, {"delay_ms", 400}});
        auto screen = std::make_unique<ActivitiesScreenState>();
        screen->start();
        QTRY_VERIFY(!screen->loading());
        QVERIFY(screen->dayLoading());
        screen.reset();
        // The record appears although its screen is gone, so saving must not rely on the destroyed
        // object.
        QTRY_COMPARE_WITH_TIMEOUT(stored(kKey5), QString::fromUtf8(kDayRecord), 5000);
        // Keeps the event loop running until the delayed suspensions answer has come in, where a
        // callback into the destroyed screen would crash.
        QTest::qWait(500);

        // Second round, closed during the child lookup itself: 50 ms to get the request out, then
        // 500 ms for the answer due after 300. There is nothing to compare; surviving the late
        // answer is the test.
        m_backend.setProcedure("query_parent_data", J{{"body", J::array()}, {"delay_ms", 300}});
        screen = std::make_unique<ActivitiesScreenState>();
        screen->start();
        QTest::qWait(50);
        screen.reset();
        QTest::qWait(500);
    }
};

// Supplies main() with an application object, whose event loop the waits depend on. The moc output
// is included after it because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(TestActivitiesScreen)
#include "tst_activities_screen.moc"
