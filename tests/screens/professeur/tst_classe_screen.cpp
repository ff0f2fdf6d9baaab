// The teacher's timetable tab against the local stand-in backend: the week grouped into days, the offline copy
// it shares with the day view (each tab shows what the other saved; a bad reply never replaces a good copy),
// failures, and the class's students sheet (a full class, an empty one, a stand-in that never answers).
#include "kit/notice_host.h"
#include "core/row_reader.h"
#include "platform/backend_client.h"
#include "core/clock.h"
#include "platform/link_monitor.h"
#include "platform/preferences_store.h"
#include "platform/secure_store.h"
#include "screens/professeur/professeur_action_screen.h"
#include "screens/professeur/professeur_classe_screen.h"
#include "services/connectivity_service.h"
#include "services/secure_storage_service.h"
#include "support/fake_link_monitor.h"
#include "support/in_memory_preferences_store.h"
#include "support/in_memory_secure_store.h"
#include "support/test_support.h"

#include "dev_backend.h"

#include <QSignalSpy>
#include <QTest>

using namespace tavrin;
using tavrin::professeur::ActionScreenState;
using tavrin::professeur::ClasseScreenState;
using tavrin::professeur::ClassStudentsBottomSheetState;
using tavrin::professeur::Week;

namespace {

// Runs the timetable screen's state and the students sheet's state against a local backend, with
// in-memory stores and a fake link monitor in place of the device's. init() installs fresh
// doubles, the default replies and a frozen clock, so a test scripts the reply it is about, opens
// a screen and reads its public state. The services, the clock and the notice host are
// process-wide singletons, so doubles and replies must be in place before a screen starts.
// Outcomes are checked on three sides: what the screen shows, what the preferences store holds and
// what the backend recorded.
QString operator""_q(const char* text, std::size_t size) { return QString::fromUtf8(text, qsizetype(size)); }

// Carries the schoolId and userId of kSession. If either id changes there, it must change here
// too, or a seeded copy would lie under a key the screens do not read.
const QString kKey = QStringLiteral("s1_u9_schedules");
// A year older than kMonday, so a band that shows it can only come from a seeded copy and not from
// a fresh save. The fields are shown as they stand: 09:07 becomes "09h07".
const QString kCopyDate = QStringLiteral("2025-03-05T09:07:00.000000");
// The two ids and the role come back as p_user_id, p_school_id and p_role in the request bodies,
// which the tests compare letter by letter.
const QString kSession =
    QStringLiteral(R"({"userId":"u9","role":"Professeur","schoolId":"s1","fullName":"Jean K","schoolName":"École","matricule":"P9"})");
// The weekday matters: the day view in eachTabShowsWhatTheOtherSaved() has to show the lesson of
// day 1 and leave out the one of day 4.
const QDateTime kMonday = test::utc(2026, 3, 2, 9, 0);  // 10:00 in Kinshasa

// The schedule ids of each day, Monday first, as "e1 e2|...|" (one field per day).
QString idsByDay(const Week& week) {
    QStringList days;
    for (const auto& day : week) {
        QStringList ids;
        for (const Json& entry : day) ids << rows::asText(entry["schedule_id"]);
        // A day without lessons still adds an empty field, so the position of an id tells its day:
        // with six days, one lesson on Saturday gives "|||||sat".
        days << ids.join(u' ');
    }
    return days.join(u'|');
}

// The cards as the list shows them: "heading / title / subtitle".
QStringList cards(const ClasseScreenState& s) {
    QStringList out;
    // The roles are named by string, so a role renamed in the model is noticed here at run time
    // and not by the compiler.
    for (int i = 0; i < s.lessons()->count(); ++i)
        out << s.lessons()->value(i, "dayName").toString() + " / "_q + s.lessons()->value(i, "className").toString() +
                   " / "_q + s.lessons()->value(i, "subjectText").toString();
    return out;
}

// Builds a list of rows as JSON text, numbered from 1: students(2) has the ids st1 and st2 with
// the names "Élève 1" and "Élève 2", and students(0) is "[]". One arg(i) fills both %1 places.
QString students(int count) {
    QStringList rows;
    for (int i = 1; i <= count; ++i) rows << QStringLiteral(R"({"id":"st%1","name":"Élève %1"})").arg(i);
    return u'[' + rows.join(u',') + u']';
}

}  // namespace

// The backend is started once and lives as long as the test object; its replies and its recorded
// requests are renewed in init(), which QtTest calls before each test function and before each
// data row.
class TestClasseScreen : public QObject {
    Q_OBJECT

    dev::DevBackend m_backend;
    // The test and the services hold the same three objects, so a test can seed entries before it
    // opens a screen and look at what was written afterwards. init() replaces them, so nothing
    // saved in one test reaches the next.
    std::shared_ptr<InMemoryPreferencesStore> m_prefs;
    std::shared_ptr<InMemorySecureStore> m_secure;
    std::shared_ptr<FakeLinkMonitor> m_links;

    // Creates a screen, starts it and runs the event loop until loading() is false, for at most 10
    // s. Replies, link and stored copy must be set before the call, because start() sets off the
    // load. After a timeout the test is already marked as failed, but the screen is still returned
    // and the caller goes on.
    template <typename Screen>
    std::unique_ptr<Screen> openLoaded() {
        auto screen = std::make_unique<Screen>();
        screen->start();
        // On failure the macro leaves its function with a plain "return;", which does not compile
        // in a function that returns a unique_ptr. The lambda gives it a void function to leave.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!screen->loading(), 10000); }();
        return screen;
    }
    // Leaves a saved week behind as an earlier run of the app would: the rows and the time of
    // saving go under two separate keys.
    void storeCopy(const QString& text) {
        m_prefs->entries.insert(kKey, text);
        m_prefs->entries.insert(kKey + QStringLiteral("_date"), kCopyDate);
    }
    // A null string stands for "no copy". QCOMPARE takes null and empty QStrings as equal, so the
    // result can be compared with an empty data column too.
    QString storedCopy() const {
        auto it = m_prefs->entries.find(kKey);
        return it == m_prefs->entries.end() ? QString() : std::get<QString>(*it);
    }
    // replyJson is the whole envelope and not just the data: a "body", or a "status" with an
    // "error", plus "delay_ms" or "never" where the timing matters.
    void reply(const char* procedure, const QString& replyJson) {
        m_backend.setProcedure(procedure, dev::DevJson::parse(replyJson.toStdString()));
    }
    // Adds the envelope of a successful reply, so "[]" is sent as {"body":[]}. A test that needs a
    // failure or a delay calls reply() itself.
    void answerWeek(const QString& weekJson) { reply("query_my_schedules", QStringLiteral(R"({"body":%1})").arg(weekJson)); }
    // Gives a null string when no notice is showing, so comparing with QString() checks that the
    // user was told nothing.
    static QString notice() { return NoticeHost::instance().showing() ? NoticeHost::instance().message() : QString(); }

private Q_SLOTS:
    void initTestCase() {
        test::isolateAppFolders();
        m_backend.start();
        // The client is pointed at the backend once, after start(). Tests change the replies
        // later, not the address.
        BackendClient::instance().initialize(QString::fromStdString(m_backend.baseUrl()), QStringLiteral("public-key"));
    }
    void init() {
        m_prefs = std::make_shared<InMemoryPreferencesStore>();
        setPreferencesForTesting(m_prefs);
        m_secure = std::make_shared<InMemorySecureStore>();
        m_secure->entries.insert(QStringLiteral("user_session"), kSession);
        SecureStorageService::instance().setStoreForTesting(m_secure);
        m_links = std::make_shared<FakeLinkMonitor>(LinkTypes{LinkType::Wifi});
        ConnectivityService::instance().setMonitorForTesting(m_links);
        // The context step and the school type are answered here, so a test has to script just the
        // procedure it is about. Without an override the week is an empty list.
        m_backend.setScenario({{"procedures",
                                {{"set_app_context", {{"body", nullptr}}},
                                 {"get_school_type", {{"body", {{"school_type", "secondaire"}}}}},
                                 {"query_my_schedules", {{"body", dev::DevJson::array()}}}}}});
        // Several tests require the list to be empty or read its last entry, so the previous
        // test's requests have to go.
        m_backend.clearRequests();
        NoticeHost::instance().clear();
        // Frozen before a screen exists, because lastUpdate() is compared with exactly this
        // instant.
        Clock::instance().setFake(kMonday);
    }
    // Called after a failed test too, so a failure cannot leave a frozen clock or an old notice to
    // the next test.
    void cleanup() {
        Clock::instance().setReal();
        NoticeHost::instance().clear();
    }

    // Monday to Saturday: only rows whose day is a JSON integer from 1 to 6, in the reply's order.
    void groupingTheWeek_data() {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("days");
        QTest::newRow("Wednesday only") << R"([{"schedule_id":"a","day_of_week":3},{"schedule_id":"b","day_of_week":3}])"_q
                                        << "||a b|||"_q;
        // 7 and 0 lie just outside the range. 3.0 is a JSON real, "2" a text and true a boolean,
        // so none of them counts, although 3 and 2 would be valid days. Only "sat" is left, in the
        // sixth field.
        QTest::newRow("out of range and not integers")
            << R"([{"schedule_id":"sun","day_of_week":7},{"schedule_id":"zero","day_of_week":0},
                  {"schedule_id":"real","day_of_week":3.0},{"schedule_id":"text","day_of_week":"2"},
                  {"schedule_id":"null","day_of_week":null},{"schedule_id":"none"},
                  {"schedule_id":"neg","day_of_week":-1},{"schedule_id":"flag","day_of_week":true},
                  {"schedule_id":"sat","day_of_week":6}])"_q
            << "|||||sat"_q;
        // Neither sorted nor merged: m2 stays before m1, and two lessons of the same class_id
        // remain two entries.
        QTest::newRow("one class twice on Monday, reply order")
            << R"([{"schedule_id":"m2","day_of_week":1,"class_id":"c1"},{"schedule_id":"t1","day_of_week":2},
                  {"schedule_id":"m1","day_of_week":1,"class_id":"c1"}])"_q
            << "m2 m1|t1||||"_q;
        // The object would be a valid row inside a list. On its own it gives six empty days and no
        // exception.
        QTest::newRow("not a list") << R"({"schedule_id":"x","day_of_week":1})"_q << "|||||"_q;
        QTest::newRow("empty") << "[]"_q << "|||||"_q;
    }
    void groupingTheWeek() {
        QFETCH(QString, rows);
        QFETCH(QString, days);
        QCOMPARE(idsByDay(ClasseScreenState::groupWeek(Json::parse(rows.toStdString()))), days);
    }

    // An entry has exactly the five keys, copied unchanged (null included; a missing one is null); the day
    // and any other column are not kept.
    void lessonEntries() {
        // class_id is a number and schedule_id an object, to show that values are not turned into
        // text. subject_id is missing and subject_name is null; both end as null.
        const Json row = Json::parse(R"({"day_of_week":2,"start_time":"08:00","subject_name":null,"class_id":7,
                                         "class_name":"1ère A","schedule_id":{"n":1}})");
        // Comparing the written text checks the order of the keys as well: schedule_id comes
        // first, although it is the last key of the row.
        QCOMPARE(ClasseScreenState::lessonEntry(row).dump(),
                 std::string(R"({"schedule_id":{"n":1},"class_id":7,"class_name":"1ère A","subject_id":null,"subject_name":null})"));
    }

    // Online: the stored copy is the reply exactly; the cards carry their day's heading and the fallbacks of
    // null names; a tap hands the class id, the title as shown and the subject as it is (null).
    void onlineWeek() {
        // Of the four rows only e1 and e3 become cards: e2 is on day 7 and e4 has its day as a
        // text. All four, with the extra "room" column, still belong in the stored copy.
        const QString week = QStringLiteral(
            R"([{"schedule_id":"e1","day_of_week":3,"class_id":"c1","class_name":"1ère A","subject_id":"d1","subject_name":"Maths","room":"B2"},)"
            R"({"schedule_id":"e2","day_of_week":7,"class_id":"c2","class_name":"Dimanche","subject_id":"d2","subject_name":"Chant"},)"
            R"({"schedule_id":"e3","day_of_week":1,"class_id":"c3","class_name":null,"subject_id":"d3","subject_name":null},)"
            R"({"schedule_id":"e4","day_of_week":"3","class_id":"c4","class_name":"Texte"}])");
        answerWeek(week);
        auto screen = openLoaded<ClasseScreenState>();
        // The reference goes through the same writer as the copy, so the content and not the
        // spacing of the reply decides.
        QCOMPARE(storedCopy(), dumpCompact(Json::parse(week.toStdString())));
        QVERIFY(m_prefs->entries.contains(kKey + QStringLiteral("_date")));
        QVERIFY(!screen->offline());
        QCOMPARE(screen->lastUpdate(), std::optional<QDateTime>(kMonday));
        QCOMPARE(notice(), QString());
        QVERIFY(screen->hasAnyClasses());
        // The cards follow the days and not the reply: e3 of Monday comes before e1 of Wednesday,
        // although it was received after it.
        QCOMPARE(cards(*screen), (QStringList{"Lundi / Classe inconnue / Aucun cours assigné"_q,
                                              "Mercredi / 1ère A / Cours: Maths"_q}));
        // back() relies on the week being the last thing the load asks for. The body names no day,
        // because the whole week is wanted.
        QCOMPARE(m_backend.requests().back().body, std::string(R"({"p_role":"Professeur","p_school_id":"s1","p_user_id":"u9"})"));

        QSignalSpy opened(screen.get(), &ClasseScreenState::classSheetRequested);
        screen->openClass(0);
        screen->openClass(1);
        screen->openClass(2);  // no such card
        // Three calls, two signals: index 2 is past the end of the list and is ignored.
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened[0].at(0).toString(), "c3"_q);
        QCOMPARE(opened[0].at(1).toString(), "Classe inconnue"_q);
        // The class title goes out with its fallback text but the subject does not, so the sheet
        // can tell "no subject" from a real one and leave its line out.
        QVERIFY(opened[0].at(2).isNull());
        QCOMPARE(opened[1].at(1).toString(), "1ère A"_q);
        QCOMPARE(opened[1].at(2).toString(), "Maths"_q);
    }

    // Offline: nothing is asked; the copy with its band, or the offline empty view without one. No notice.
    void offline_data() {
        QTest::addColumn<QString>("copy");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("lastUpdate");
        QTest::newRow("no copy") << QString() << QStringList{} << "Non disponible"_q;
        QTest::newRow("copy") << R"([{"day_of_week":5,"class_name":"Copie","subject_name":"Géo"},{"day_of_week":0}])"_q
                              << QStringList{"Vendredi / Copie / Cours: Géo"_q} << "05/03/2025 à 09h07"_q;
        // A Sunday row gives no card, yet the copy exists, so its date is shown and not "Non
        // disponible".
        QTest::newRow("copy without a lesson day") << R"([{"day_of_week":7,"class_name":"Dimanche"}])"_q
                                                   << QStringList{} << "05/03/2025 à 09h07"_q;
    }
    void offline() {
        QFETCH(QString, copy);
        QFETCH(QStringList, shown);
        QFETCH(QString, lastUpdate);
        // An empty column means "no copy": neither the rows nor the date key is written.
        if (!copy.isEmpty()) storeCopy(copy);
        m_links->setLinks({LinkType::None});
        auto screen = openLoaded<ClasseScreenState>();
        QVERIFY(screen->offline());
        QCOMPARE(cards(*screen), shown);
        QCOMPARE(screen->hasAnyClasses(), !shown.isEmpty());
        QCOMPARE(screen->lastUpdateText(), lastUpdate);
        // Checked on the row with cards as well: the icon and the texts of the empty view depend
        // on being offline and not on the list being empty.
        QCOMPARE(screen->emptyIcon(), "cloud_off"_q);
        QCOMPARE(screen->emptyMessage(),
                 "Aucune donnée disponible - connectez-vous une première fois pour activer le mode hors ligne"_q);
        QCOMPARE(screen->emptySubtitle(), QString());
        QCOMPARE(notice(), QString());
        QVERIFY(m_backend.requests().empty());
        // Showing the copy must not rewrite it: the row of day 0 has no card but stays stored.
        QCOMPARE(storedCopy(), copy);
    }

    // Online failures: the copy with its band and no notice; without one "Erreur de chargement: " and the
    // failure's text form, the days kept. A reply of the wrong shape never replaces the good copy.
    void onlineFailure_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("withCopy");
        QTest::addColumn<QString>("expectedNotice");
        const QString backendError = R"({"status":500,"error":{"code":"XX000","message":"Panne du serveur"}})"_q;
        const QString refusal = R"({"status":403,"error":{"code":"42501","message":"permission denied"}})"_q;
        const QString notRows = R"({"body":{"rows":[{"day_of_week":1,"class_name":"Mauvais"}]}})"_q;
        // One good row and the number 3. A single element that is no object makes the whole reply
        // unusable, so "Mauvais" is neither shown nor saved.
        const QString mixed = R"({"body":[{"day_of_week":1,"class_name":"Mauvais"},3]})"_q;
        QTest::newRow("backend error, copy") << backendError << true << QString();
        QTest::newRow("backend error, no copy") << backendError << false << "Erreur de chargement: AppException(UNKNOWN): Panne du serveur"_q;
        // For the refusal the notice has the app's own wording and not "permission denied",
        // whereas the 500 above passes the backend's message on.
        QTest::newRow("refusal, no copy") << refusal << false << "Erreur de chargement: AppException(FORBIDDEN): Accès refusé."_q;
        QTest::newRow("not a list, copy") << notRows << true << QString();
        QTest::newRow("not a list, no copy") << notRows << false << "Erreur de chargement: Exception: Réponse inattendue du serveur."_q;
        QTest::newRow("not all objects, copy") << mixed << true << QString();
    }
    void onlineFailure() {
        QFETCH(QString, answer);
        QFETCH(bool, withCopy);
        QFETCH(QString, expectedNotice);
        const QString copy = R"([{"day_of_week":2,"class_name":"Copie","subject_name":"Géo"}])"_q;
        if (withCopy) storeCopy(copy);
        reply("query_my_schedules", answer);
        auto screen = openLoaded<ClasseScreenState>();
        QCOMPARE(notice(), expectedNotice);
        if (!expectedNotice.isEmpty()) QCOMPARE(NoticeHost::instance().background(), QColor(0xFF991B1B));
        // The link is Wi-Fi in all these rows, so offline() here means "showing the saved copy"
        // and not "no network".
        QCOMPARE(screen->offline(), withCopy);
        QCOMPARE(cards(*screen), withCopy ? QStringList{"Mardi / Copie / Cours: Géo"_q} : QStringList{});
        // Without a copy the store must stay empty: a failed load leaves nothing behind that could
        // later pass for a week.
        QCOMPARE(storedCopy(), withCopy ? copy : QString());
        if (!withCopy) QCOMPARE(screen->emptySubtitle(), "Aucune classe assignée"_q);
    }

    // No usable session: nothing is asked and the plain empty view shows.
    void noSession() {
        // The load has to end without a session too, or openLoaded() would run into its timeout.
        m_secure->entries.clear();
        auto screen = openLoaded<ClasseScreenState>();
        QVERIFY(!screen->offline());
        QVERIFY(!screen->hasAnyClasses());
        QCOMPARE(screen->emptyIcon(), "school"_q);
        QCOMPARE(screen->emptyMessage(), "Contactez le secrétariat pour vous assigner des classes"_q);
        QCOMPARE(screen->emptySubtitle(), "Aucune classe assignée"_q);
        QVERIFY(m_backend.requests().empty());
        QCOMPARE(notice(), QString());
    }

    // One copy for both tabs: what the day view saved shows in the timetable offline, and the other way round.
    void eachTabShowsWhatTheOtherSaved() {
        // The day view lives only inside the braces below, so the timetable opened after it can
        // know "Du jour" from nowhere but the stored copy.
        answerWeek(R"([{"schedule_id":"a1","day_of_week":1,"class_name":"Du jour","subject_name":"Maths"}])"_q);
        { auto day = openLoaded<ActionScreenState>(); }
        m_links->setLinks({LinkType::None});
        {
            auto timetable = openLoaded<ClasseScreenState>();
            QVERIFY(timetable->offline());
            QCOMPARE(cards(*timetable), QStringList{"Lundi / Du jour / Cours: Maths"_q});
        }

        m_links->setLinks({LinkType::Wifi});
        // The saved copy has to hold both days, although the day view opened at the end needs just
        // one of them.
        answerWeek(R"([{"schedule_id":"b1","day_of_week":1,"class_name":"De la semaine","subject_name":"Art"},
                       {"schedule_id":"b2","day_of_week":4,"class_name":"Jeudi"}])"_q);
        { auto timetable = openLoaded<ClasseScreenState>(); QVERIFY(!timetable->offline()); }
        m_links->setLinks({LinkType::None});
        auto day = openLoaded<ActionScreenState>();
        QVERIFY(day->offline());
        // The clock stands on a Monday, so b1 is shown and b2 of Thursday is left out.
        QCOMPARE(day->lessonCards()->count(), 1);
        QCOMPARE(day->lessonCards()->value(0, "className").toString(), "De la semaine"_q);
    }

    // Closed while the week is asked: nothing crashes, nothing shows, and the copy is still saved.
    void closedDuringTheLoad() {
        // The 300 ms leave time to destroy the screen between the arrival of the request and its
        // answer.
        reply("query_my_schedules", R"({"body":[{"day_of_week":1,"class_name":"Tard"}],"delay_ms":300})"_q);
        auto screen = std::make_unique<ClasseScreenState>();
        screen->start();
        // The request must have arrived before the screen goes. Closed sooner, the load might
        // still be at an earlier step and the case would not be tested.
        QTRY_VERIFY(!m_backend.requests().empty() && m_backend.requests().back().procedure() == "query_my_schedules");
        screen.reset();
        // The screen no longer exists at this point, so saving the reply must not depend on it.
        QTRY_COMPARE_WITH_TIMEOUT(storedCopy(), R"([{"day_of_week":1,"class_name":"Tard"}])"_q, 10000);
        QCOMPARE(notice(), QString());
    }

    // The students sheet: a class of 25 shows the count and 25 numbered names; an empty class says so; the
    // sheet's header keeps the class name and the subject line only when there is a subject.
    void studentsSheet_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("empty");
        QTest::newRow("25 students") << QStringLiteral(R"({"body":%1})").arg(students(25)) << 25 << false;
        QTest::newRow("empty class") << R"({"body":[]})"_q << 0 << true;
    }
    void studentsSheet() {
        QFETCH(QString, answer);
        QFETCH(int, count);
        QFETCH(bool, empty);
        reply("query_students_by_class", answer);
        auto sheet = std::make_unique<ClassStudentsBottomSheetState>();
        sheet->setClassId("c7"_q);
        sheet->setClassName("Classe inconnue"_q);
        // An invalid QVariant is null, as is the subject that the timetable hands over for a
        // lesson without one.
        sheet->setSubjectName(QVariant());
        sheet->start();
        // loading() has to be true when start() returns; otherwise the wait below would pass at
        // once, before an answer had come.
        QVERIFY(sheet->loading());
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->loading(), 10000);
        QCOMPARE(sheet->students()->count(), count);
        QCOMPARE(sheet->countText(), QString::number(count) + " élève(s)"_q);
        QCOMPARE(sheet->showEmpty(), empty);
        QCOMPARE(sheet->failureText(), QString());
        QCOMPARE(sheet->subjectLine(), QString());
        if (count) {
            QCOMPARE(sheet->students()->value(0, "name").toString(), "Élève 1"_q);
            QCOMPARE(sheet->students()->value(24, "name").toString(), "Élève 25"_q);
        }
        // The text is compared whole, so the order counts too: the three session fields first,
        // then the class.
        QCOMPARE(m_backend.requests().back().body,
                 std::string(R"({"p_role":"Professeur","p_school_id":"s1","p_user_id":"u9","p_class_id":"c7"})"));
        sheet->setSubjectName("Physique"_q);
        QCOMPARE(sheet->subjectLine(), "Cours: Physique"_q);
        QCOMPARE(notice(), QString());
    }

    // A failure shows its message in the sheet, never a notice; a stand-in that never answers gives
    // "Vérifiez votre connexion internet." after 10 s of the app clock, and a late answer changes nothing.
    void studentsSheetFailures_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("timeLimit");
        QTest::addColumn<QString>("line");
        QTest::newRow("backend error") << R"({"status":500,"error":{"code":"XX000","message":"Panne"}})"_q << false << "Panne"_q;
        // A reply that is no list gets the same line as a lost connection, while a backend error
        // shows its own message.
        QTest::newRow("not a list") << R"({"body":{"name":"x"}})"_q << false << "Vérifiez votre connexion internet."_q;
        QTest::newRow("no answer") << R"({"body":[],"never":true})"_q << true << "Vérifiez votre connexion internet."_q;
        // The delay is real time and the 10 s limit runs on the app clock, so the limit is reached
        // first and the answer comes during the wait at the end of the test.
        QTest::newRow("late answer") << QStringLiteral(R"({"body":%1,"delay_ms":600})").arg(students(3)) << true
                                     << "Vérifiez votre connexion internet."_q;
    }
    void studentsSheetFailures() {
        QFETCH(QString, answer);
        QFETCH(bool, timeLimit);
        QFETCH(QString, line);
        reply("query_students_by_class", answer);
        auto sheet = std::make_unique<ClassStudentsBottomSheetState>();
        sheet->setClassId("c7"_q);
        sheet->start();
        if (timeLimit) {
            // The recorded request shows that the call is under way before the clock is moved.
            QTRY_VERIFY(!m_backend.requests().empty() && m_backend.requests().back().procedure() == "query_students_by_class");
            // 9999 ms must not end the wait and 1 ms more must, which pins the limit at exactly
            // 10000 ms.
            Clock::instance().advance(std::chrono::milliseconds(9999));
            // Lets pending events run, so a limit that fired too early would show in the next
            // check.
            QTest::qWait(50);
            QVERIFY(sheet->loading());
            Clock::instance().advance(std::chrono::milliseconds(1));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->loading(), 10000);
        QCOMPARE(sheet->failureText(), line);
        // A failed load must not look like a class without students.
        QVERIFY(!sheet->showEmpty());
        QTest::qWait(timeLimit ? 900 : 0);  // a late answer arrives meanwhile
        QCOMPARE(sheet->students()->count(), 0);
        QCOMPARE(sheet->failureText(), line);
        QCOMPARE(notice(), QString());
    }
};

// Runs with a QCoreApplication, so the code under test must get by without a GUI application.
QTEST_GUILESS_MAIN(TestClasseScreen)
#include "tst_classe_screen.moc"
