// The secretary's weekly timetable against the local stand-in backend: the day views (filtered, sorted and
// grouped by class), the three loads that succeed or fail together, the add sheet (what it sends from each
// tab, its choices, its checks) and the delete confirmation, with their notices and reloads.
#include "kit/notice_host.h"
#include "core/row_reader.h"
#include "platform/backend_client.h"
#include "core/clock.h"
#include "platform/secure_store.h"
#include "screens/secretaire/secretaire_class_schedule_screen.h"
#include "services/secure_storage_service.h"
#include "support/in_memory_secure_store.h"
#include "support/test_support.h"

#include "dev_backend.h"

#include <QSignalSpy>
#include <QTest>

using namespace tavrin;
using tavrin::secretaire::AddScheduleBottomSheetState;
using tavrin::secretaire::ClassScheduleScreenState;

namespace {

// Decodes the literal as UTF-8, so accented text such as "1ère" compares equal to what the screen
// shows. The length the compiler passes is in bytes, not characters.
QString operator""_q(const char* text, std::size_t size) { return QString::fromUtf8(text, qsizetype(size)); }

// The three values that come back in the request bodies are userId, role and schoolId, sent as
// "p_user_id", "p_role" and "p_school_id". Changing one here means changing the expected bodies
// below.
const QString kSession = QStringLiteral(
    R"({"userId":"u1","role":"Secretaire_Prefet","schoolId":"s2","fullName":"Kabeya Sarah","schoolName":"Institut","matricule":"SEC2"})");

// Gives dayCards() its rows as a vector, in the order of the JSON array; that order matters
// because ties are settled by it.
std::vector<Json> rowsOf(const char* text) {
    const Json list = Json::parse(text);
    return std::vector<Json>(list.begin(), list.end());
}

// A day's cards as "class: id id; class: id".
QString cardsText(const std::vector<ClassScheduleScreenState::Card>& cards) {
    QStringList out;
    for (const auto& card : cards) {
        QStringList ids;
        for (const Json& s : card.schedules) ids << rows::text(s, {"id"});
        out << card.classId + ": "_q + ids.join(u' ');
    }
    return out.join("; "_q);
}

// The tests choose teachers by position: 0 has two subjects, the second without a name; 1 has a
// single one; 2 has an empty list; 3 has neither a name nor the "subjects" key. Keep the order
// when adding a teacher.
const char* kTeachers = R"([
  {"teacher_id":"t1","teacher_name":"Mulumba Daniel","subjects":[{"subject_id":"s-phy","subject_name":"Physique"},{"subject_id":"s-chi"}]},
  {"teacher_id":"t2","teacher_name":"Ilunga Marie","subjects":[{"subject_id":"s-fr","subject_name":"Français"}]},
  {"teacher_id":"t3","teacher_name":"Tshala Grace","subjects":[]},
  {"teacher_id":"t4"}
])";
// Listed out of order on purpose for the sorting check: the sheet must show c1, then c2, then c9,
// which has neither a name nor an order and so gets the fallback text and the last place.
const char* kClasses = R"([{"id":"c2","nom":"2ème","sort_order":2},{"id":"c1","nom":"1ère","sort_order":1},{"id":"c9"}])";
// Monday holds a1, a2 and a3, Wednesday holds a4. The row a1 comes first but belongs to the class
// that sorts second, and a3 lacks its class, teacher and subject names, to bring out the fallback
// texts.
const char* kSchedules = R"([
  {"id":"a1","day_of_week":1,"class_id":"c2","class_name":"2ème","class_sort_order":2,"teacher_name":"Ilunga Marie","subject_name":"Français"},
  {"id":"a2","day_of_week":1,"class_id":"c1","class_name":"1ère","class_sort_order":1,"teacher_name":"Mulumba Daniel","subject_name":"Physique"},
  {"id":"a3","day_of_week":1,"class_id":"c1","class_sort_order":1},
  {"id":"a4","day_of_week":3,"class_id":"c1","class_name":"1ère","class_sort_order":1}
])";

}  // namespace

// One backend serves the whole run, while its answers, its request log, the stored session and the
// notices are set anew before each test. A test therefore changes only the answers it is about,
// mostly with reply(), and opens a screen with openLoaded().
class TestClassScheduleScreen : public QObject {
    Q_OBJECT

    dev::DevBackend m_backend;
    // Shared with the storage service, so that a test can still change the stored entries after
    // init() has installed the store.
    std::shared_ptr<InMemorySecureStore> m_secure;

    // Opens the screen and waits for its first load to end, well or badly; the caller owns it.
    // That load stays in the request log, so a test that counts later requests clears the log
    // first or counts this load in.
    std::unique_ptr<ClassScheduleScreenState> openLoaded() {
        auto screen = std::make_unique<ClassScheduleScreenState>();
        screen->start();
        // The waiting macro leaves its function with a plain return when it times out, which a
        // function returning a pointer can't contain; the lambda takes that return. A timeout is
        // recorded as a failure, but the caller still gets the screen.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!screen->loading(), 10000); }();
        return screen;
    }
    // Scripts the answer of one procedure and leaves the others as init() set them. Besides
    // "body", the JSON may carry "status" with "error" for a failure and "delay_ms" to hold the
    // answer back.
    void reply(const char* procedure, const QString& replyJson) {
        m_backend.setProcedure(procedure, dev::DevJson::parse(replyJson.toStdString()));
    }
    // The context step is dropped from the list, so the tests compare just the calls that carry
    // work, in the order the backend recorded them.
    QStringList procedures() const {
        QStringList out;
        for (const auto& p : m_backend.procedures())
            if (p != "set_app_context") out << QString::fromStdString(p);
        return out;
    }
    // The body of the last request of `procedure`.
    dev::DevJson lastBody(const std::string& procedure) const {
        // A local copy keeps the iterators valid for the whole search, which runs backwards to
        // meet the newest request first.
        const auto requests = m_backend.requests();
        for (auto it = requests.rbegin(); it != requests.rend(); ++it)
            if (it->procedure() == procedure) return it->json();
        // A procedure that was not called gives a null JSON value, so the comparison in the test
        // fails instead of reading a missing request.
        return nullptr;
    }
    // An empty string means that no notice is showing, whatever text the host may still hold.
    static QString notice() { return NoticeHost::instance().showing() ? NoticeHost::instance().message() : QString(); }
    // Opens the add sheet on a tab; the screen owns it.
    static AddScheduleBottomSheetState* openSheet(ClassScheduleScreenState& screen, int tab) {
        // The spy has to exist before the sheet is asked for, because the sheet is only handed
        // over as the argument of this signal.
        QSignalSpy opened(&screen, &ClassScheduleScreenState::addSheetOpened);
        screen.setCurrentTab(tab);
        screen.showAddScheduleSheet();
        // Anything other than exactly one opened sheet gives null, which also lets a caller notice
        // a sheet opened twice.
        if (opened.size() != 1) return nullptr;
        return qobject_cast<AddScheduleBottomSheetState*>(opened.first().at(0).value<QObject*>());
    }
    // The teacher has to come first: the subject list is filled from the chosen teacher, and a
    // subject chosen earlier is ignored, as sheetChoices() checks.
    static void chooseAll(AddScheduleBottomSheetState& sheet) {
        sheet.chooseTeacher(1);  // Ilunga Marie
        sheet.chooseSubject(0);  // Français
        sheet.chooseClass(0);    // 1ère (first by sort order)
    }

private Q_SLOTS:
    // Runs once. The folders are isolated before anything else is touched, and the client gets its
    // address after the backend has started.
    void initTestCase() {
        test::isolateAppFolders();
        m_backend.start();
        BackendClient::instance().initialize(QString::fromStdString(m_backend.baseUrl()), QStringLiteral("public-key"));
    }
    // Qt Test calls this before each test function and again before each data row, so an answer
    // changed with reply() or a session removed by one row does not reach the next.
    void init() {
        m_secure = std::make_shared<InMemorySecureStore>();
        m_secure->entries.insert(QStringLiteral("user_session"), kSession);
        SecureStorageService::instance().setStoreForTesting(m_secure);
        // The default answers are all successes. The save answers with a text, which is the form
        // the screen accepts; failedSave() shows that an object in its place counts as a failure.
        m_backend.setScenario({{"procedures",
                                {{"set_app_context", {{"body", nullptr}}},
                                 {"get_teachers_with_subjects", {{"body", dev::DevJson::parse(kTeachers)}}},
                                 {"get_schedules_by_school", {{"body", dev::DevJson::parse(kSchedules)}}},
                                 {"query_classes", {{"body", dev::DevJson::parse(kClasses)}}},
                                 {"upsert_schedule", {{"body", "a-new"}}},
                                 {"delete_schedule", {{"body", nullptr}}}}}});
        m_backend.clearRequests();
        NoticeHost::instance().clear();
    }
    // The real clock is put back here and not at the end of sheetChoices(), because a failed check
    // leaves the test function early and would skip the lines after it.
    void cleanup() {
        Clock::instance().setReal();
        NoticeHost::instance().clear();
    }

    // One day: that integer day's assignations by "class_sort_order" (99 when missing; ties in reply order),
    // grouped by class, the cards by the class row's "sort_order" (99 for a class not in the list).
    void dayCards_data() {
        QTest::addColumn<QString>("schedules");
        QTest::addColumn<QString>("classes");
        QTest::addColumn<QString>("cards");
        // c3 is in the list but has no "sort_order", so its card counts as 99, just like a class
        // that is not in the list at all.
        const QString classes = R"([{"id":"c1","sort_order":1},{"id":"c2","sort_order":2},{"id":"c3"}])"_q;
        // The orders are 2, 1 and 2, so the assignations sort to x2, x1, x3: x1 and x3 are tied
        // and keep their reply order. The card of c1 (1) then precedes that of c2 (2).
        QTest::newRow("sort orders against reply order")
            << R"([{"id":"x1","day_of_week":2,"class_id":"c2","class_sort_order":2},
                  {"id":"x2","day_of_week":2,"class_id":"c1","class_sort_order":1},
                  {"id":"x3","day_of_week":2,"class_id":"c2","class_sort_order":2}])"_q
            << classes << "c1: x2; c2: x1 x3"_q;
        // By "class_sort_order", m2 has 0 while m1 and m3 have 99, so m2 is met first. The cards
        // then go by the class list instead: c2 has 2, while c3 and cX are tied at 99 and c3 keeps
        // its lead, even though m1 comes first in the reply.
        QTest::newRow("class missing from the list or without an order")
            << R"([{"id":"m1","day_of_week":2,"class_id":"cX"},{"id":"m2","day_of_week":2,"class_id":"c3","class_sort_order":0},
                  {"id":"m3","day_of_week":2,"class_id":"c2"}])"_q
            << classes << "c2: m3; c3: m2; cX: m1"_q;  // c3 and cX both count as 99: reply order
        // The orders are 5, 99 and 5, which gives e1, e3, e2. The sort must be stable, or e1 and
        // e3 could change places.
        QTest::newRow("equal orders keep reply order")
            << R"([{"id":"e1","day_of_week":2,"class_id":"c1","class_sort_order":5},{"id":"e2","day_of_week":2,"class_id":"c1"},
                  {"id":"e3","day_of_week":2,"class_id":"c1","class_sort_order":5}])"_q
            << classes << "c1: e1 e3 e2"_q;
        // Only a JSON integer matches the day: the text "2", the real 2.0, another day and a
        // missing day are all left out, and d5 alone remains.
        QTest::newRow("other days, a day as text or a real")
            << R"([{"id":"d1","day_of_week":"2","class_id":"c1"},{"id":"d2","day_of_week":3,"class_id":"c1"},
                  {"id":"d3","day_of_week":2.0,"class_id":"c1"},{"id":"d4","class_id":"c1"},{"id":"d5","day_of_week":2,"class_id":"c1"}])"_q
            << classes << "c1: d5"_q;
        QTest::newRow("no assignation") << "[]"_q << classes << QString();
    }
    void dayCards() {
        QFETCH(QString, schedules);
        QFETCH(QString, classes);
        QFETCH(QString, cards);
        // The function is static and needs neither a screen nor the backend. The day asked for is
        // 2 in every row.
        QCOMPARE(cardsText(ClassScheduleScreenState::dayCards(rowsOf(schedules.toUtf8().constData()),
                                                              rowsOf(classes.toUtf8().constData()), 2)),
                 cards);
    }

    // A full load: the three lists, the day views' lines with their fallbacks, the six tabs, Monday first.
    void loadsTheWeek() {
        auto screen = openLoaded();
        QStringList sent = procedures();
        // The three loads run side by side and may reach the backend in any order, so the names
        // are sorted before the comparison.
        sent.sort();
        QCOMPARE(sent, (QStringList{"get_schedules_by_school"_q, "get_teachers_with_subjects"_q, "query_classes"_q}));
        QCOMPARE(lastBody("get_schedules_by_school").dump(), std::string(R"({"p_role":"Secretaire_Prefet","p_school_id":"s2","p_user_id":"u1"})"));
        // The teachers without subjects or without a name are kept too; nothing is filtered out of
        // the list.
        QCOMPARE(screen->teachers().size(), std::size_t(4));
        QCOMPARE(screen->currentTab(), 0);
        QCOMPARE(screen->dayNames(), (QStringList{"Lundi"_q, "Mardi"_q, "Mercredi"_q, "Jeudi"_q, "Vendredi"_q, "Samedi"_q}));
        // Day views are numbered from 1 for Monday, while tabs start at 0, so tab 0 shows
        // dayView(1).
        RowListModel* monday = screen->dayView(1);
        QCOMPARE(monday->count(), 3);
        QStringList lines;
        for (int i = 0; i < monday->count(); ++i)
            lines << QStringList{monday->value(i, "classTitle").toString(), monday->value(i, "teacherName").toString(),
                                 monday->value(i, "subjectName").toString(), monday->value(i, "scheduleId").toString(),
                                 monday->value(i, "firstOfCard").toString(), monday->value(i, "lastOfCard").toString()}
                         .join(u'|');
        // The card of c1 has two lines, so a2 is its first and a3 its last; a1 is alone in its
        // card and is both. The row a3 takes the title of its class although it has no
        // "class_name", and fallback words for teacher and subject.
        QCOMPARE(lines, (QStringList{"1ère|Mulumba Daniel|Physique|a2|true|false"_q, "1ère|Professeur|Matière|a3|false|true"_q,
                                     "2ème|Ilunga Marie|Français|a1|true|true"_q}));
        QCOMPARE(screen->dayView(3)->count(), 1);
        // Saturday is the last day with a view: empty, but not null. Day 7 has no view and gives
        // null.
        QCOMPARE(screen->dayView(6)->count(), 0);
        QVERIFY(!screen->dayView(7));
        QCOMPARE(notice(), QString());
    }

    // Each of the three loads failing in turn after a good load: one notice, and the lists stay as they were.
    // With two failures the first in time is the one told.
    void aFailedLoadKeepsTheLists_data() {
        QTest::addColumn<QStringList>("failing");
        QTest::addColumn<QString>("expected");
        // The backend sends the name of the failing procedure as its error message, so the end of
        // the notice tells which load was reported.
        const QString text = "Erreur de chargement: AppException(UNKNOWN): "_q;
        QTest::newRow("teachers") << QStringList{"get_teachers_with_subjects"_q} << text + "get_teachers_with_subjects"_q;
        QTest::newRow("schedules") << QStringList{"get_schedules_by_school"_q} << text + "get_schedules_by_school"_q;
        QTest::newRow("classes") << QStringList{"query_classes"_q} << text + "query_classes"_q;
        // The number after "@" is a delay in milliseconds. The teachers fail 400 ms late and the
        // classes at once, so the notice must name the classes, although the teachers stand first
        // in the row.
        QTest::newRow("two, the later one first") << QStringList{"get_teachers_with_subjects@400"_q, "query_classes"_q}
                                                  << text + "query_classes"_q;
    }
    void aFailedLoadKeepsTheLists() {
        QFETCH(QStringList, failing);
        QFETCH(QString, expected);
        auto screen = openLoaded();
        // Copied by value, so the later comparison is made with the lists as they were before the
        // second load.
        const auto before = screen->schedules();
        for (const QString& f : failing) {
            const QString name = f.section(u'@', 0, 0);
            // Without "@" the second section is empty and toInt() gives 0, that is, no delay.
            const int delay = f.section(u'@', 1, 1).toInt();
            reply(name.toUtf8().constData(),
                  QStringLiteral(R"({"status":500,"error":{"code":"XX000","message":"%1"},"delay_ms":%2})").arg(name).arg(delay));
        }
        reply("get_schedules_by_school", failing.contains("get_schedules_by_school"_q)
                                             ? R"({"status":500,"error":{"code":"XX000","message":"get_schedules_by_school"}})"_q
                                             : R"({"body":[]})"_q);  // would empty every day if it were used
        NoticeHost::instance().clear();
        m_backend.clearRequests();
        screen->loadData();
        // The loading state is set during the call itself; otherwise the wait on the next line
        // could end before the load had begun.
        QVERIFY(screen->loading());
        QTRY_VERIFY_WITH_TIMEOUT(!screen->loading(), 10000);
        // All three requests go out even when one of them fails.
        QCOMPARE(procedures().size(), 3);
        QCOMPARE(notice(), expected);
        // No second notice is queued behind the first, which matters for the row with two
        // failures.
        QCOMPARE(NoticeHost::instance().waitingCount(), 0);
        QCOMPARE(screen->schedules(), before);
        QCOMPARE(screen->dayView(1)->count(), 3);
    }

    // The sheet opened on each tab is for that weekday; its save sends the day as a JSON number.
    void savesTheTabsDay_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("title");
        const char* names[] = {"Lundi", "Mardi", "Mercredi", "Jeudi", "Vendredi", "Samedi"};
        for (int tab = 0; tab < 6; ++tab)
            QTest::addRow("%s", names[tab]) << tab << "Nouvelle assignation - "_q + QString::fromUtf8(names[tab]);
    }
    void savesTheTabsDay() {
        QFETCH(int, tab);
        QFETCH(QString, title);
        auto screen = openLoaded();
        AddScheduleBottomSheetState* sheet = openSheet(*screen, tab);
        QVERIFY(sheet);
        QCOMPARE(sheet->title(), title);
        QCOMPARE(sheet->dayText(), "Jour: "_q + ClassScheduleScreenState::dayName(tab + 1));
        chooseAll(*sheet);
        // Forgets the first load, so that the save is the first request in the log and the reload
        // follows it.
        m_backend.clearRequests();
        sheet->save();
        // Must hold as soon as save() returns, while the answer is still on its way, since this
        // state is what can hold back a second save.
        QVERIFY(sheet->busy());
        QTRY_COMPARE_WITH_TIMEOUT(notice(), "Assignation enregistrée"_q, 10000);
        const dev::DevJson body = lastBody("upsert_schedule");
        // The expected text goes through the same parser and writer as the recorded body, so the
        // two can differ only in content and not in spacing. For tab 0 the day sent is 1, for tab
        // 5 it is 6.
        QCOMPARE(body.dump(), dev::DevJson::parse(QStringLiteral(
                                  R"({"p_role":"Secretaire_Prefet","p_school_id":"s2","p_user_id":"u1","p_class_id":"c1",)"
                                  R"("p_day_of_week":%1,"p_subject_id":"s-fr","p_teacher_id":"t2"})").arg(tab + 1).toStdString())
                                  .dump());
        // The type counts: dayCards() shows only rows whose day is a JSON integer.
        QVERIFY(body["p_day_of_week"].is_number_integer());
        QTRY_VERIFY(!screen->loading());
        QStringList sent = procedures();
        // The save must come before the reload, or the lists could be read without the new
        // assignation.
        QCOMPARE(sent.value(0), "upsert_schedule"_q);
        sent.removeFirst();
        sent.sort();  // the three loads run side by side
        QCOMPARE(sent, (QStringList{"get_schedules_by_school"_q, "get_teachers_with_subjects"_q, "query_classes"_q}));
    }

    // The sheet's choices: "Cours" waits for a teacher and is emptied when the teacher changes; classes by
    // "sort_order"; an incomplete save sends nothing and shows the amber notice for 4 seconds.
    void sheetChoices() {
        // The fake clock makes the 4 seconds of the notice exact and lets the test step through
        // them without waiting.
        Clock::instance().setFake(test::utc(2026, 3, 2, 9, 0));
        auto screen = openLoaded();
        AddScheduleBottomSheetState* sheet = openSheet(*screen, 2);
        QVERIFY(sheet);
        QStringList classes;
        for (int i = 0; i < sheet->classes()->count(); ++i) classes << sheet->classes()->value(i, "name").toString();
        QCOMPARE(classes, (QStringList{"1ère"_q, "2ème"_q, "Inconnue"_q}));
        QCOMPARE(sheet->teachers()->value(3, "teacherName").toString(), "Inconnu"_q);
        QVERIFY(!sheet->subjectsEnabled());
        QCOMPARE(sheet->subjects()->count(), 0);
        // Without a teacher there is nothing to choose from, so the call is ignored and the index
        // stays at -1.
        sheet->chooseSubject(0);
        QCOMPARE(sheet->subjectIndex(), -1);

        sheet->chooseTeacher(0);
        QVERIFY(sheet->subjectsEnabled());
        QCOMPARE(sheet->subjects()->count(), 2);
        QCOMPARE(sheet->subjects()->value(1, "subjectName").toString(), "Inconnu"_q);
        sheet->chooseSubject(0);
        sheet->chooseClass(1);
        QCOMPARE(sheet->subjectId(), std::optional<QString>("s-phy"_q));
        sheet->chooseTeacher(1);  // another teacher: "Cours" is emptied
        QCOMPARE(sheet->subjectIndex(), -1);
        QVERIFY(!sheet->subjectId());
        QCOMPARE(sheet->subjects()->count(), 1);
        // The class does not depend on the teacher, so its choice survives the change.
        QCOMPARE(sheet->classIndex(), 1);

        m_backend.clearRequests();
        // Teacher and class are still chosen here; the emptied subject alone makes the save
        // incomplete.
        sheet->save();
        QCOMPARE(notice(), "Veuillez remplir tous les champs"_q);
        QCOMPARE(NoticeHost::instance().background(), QColor(0xFF92400E));
        QVERIFY(!sheet->busy());
        // 3990 ms leaves the notice just short of its 4000 ms, and the 20 ms added below take it
        // to 4010 ms. The short real wait in between gives the event loop a chance to hide it too
        // early.
        Clock::instance().advance(std::chrono::milliseconds(3990));
        QTest::qWait(20);
        QVERIFY(NoticeHost::instance().showing());
        Clock::instance().advance(std::chrono::milliseconds(20));
        QTRY_VERIFY(!NoticeHost::instance().showing());
        // A request would leave through the event loop, so it gets 100 ms to show up before the
        // log is declared empty.
        QTest::qWait(100);
        QVERIFY(m_backend.requests().empty());

        // A teacher without subjects, or without the key: no choice.
        for (int teacher : {2, 3}) {
            sheet->chooseTeacher(teacher);
            // The subject field opens as soon as a teacher is chosen, even if that teacher's list
            // turns out to be empty.
            QVERIFY(sheet->subjectsEnabled());
            QCOMPARE(sheet->subjects()->count(), 0);
        }
    }

    // A failed save keeps the sheet open with its choices and tells so; nothing is reloaded.
    void failedSave() {
        reply("upsert_schedule", R"({"status":409,"error":{"code":"23505","message":"duplicate key"}})"_q);
        auto screen = openLoaded();
        AddScheduleBottomSheetState* sheet = openSheet(*screen, 0);
        QSignalSpy closing(sheet, &AddScheduleBottomSheetState::closeRequested);
        chooseAll(*sheet);
        m_backend.clearRequests();
        sheet->save();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->busy(), 10000);
        QCOMPARE(notice(),
                 "Erreur lors de l'enregistrement: AppException(DUPLICATE): Enregistrement déjà existant pour aujourd'hui."_q);
        QCOMPARE(closing.size(), 0);
        QVERIFY(sheet->isOpen());
        QCOMPARE(sheet->teacherIndex(), 1);
        QCOMPARE(sheet->subjectIndex(), 0);
        // A reload would add its three procedures to this list.
        QCOMPARE(procedures(), QStringList{"upsert_schedule"_q});
        // A reply that is not a text counts as a failure.
        reply("upsert_schedule", R"({"body":{"id":"a-new"}})"_q);
        NoticeHost::instance().clear();
        // Saving again without choosing anything also proves that the choices were still in place:
        // an incomplete sheet would send nothing and show the amber notice instead.
        sheet->save();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->busy(), 10000);
        QCOMPARE(notice(), "Erreur lors de l'enregistrement: AppException(NETWORK): Vérifiez votre connexion internet."_q);
        QVERIFY(sheet->isOpen());
    }

    // A success closes the sheet that is still open; one closed by hand during its save is left alone, and
    // the screen stays, tells the success and reloads.
    void successCloses_data() {
        QTest::addColumn<bool>("closedByHand");
        QTest::newRow("still open") << false;
        QTest::newRow("closed by hand meanwhile") << true;
    }
    void successCloses() {
        QFETCH(bool, closedByHand);
        // The 300 ms delay keeps the save under way while the second save() and the closing by
        // hand take place.
        reply("upsert_schedule", R"({"body":"a-new","delay_ms":300})"_q);
        auto screen = openLoaded();
        // The sheet is released during the test, and a QPointer turns null when that happens; a
        // plain pointer would be left dangling.
        QPointer<AddScheduleBottomSheetState> sheet = openSheet(*screen, 4);
        QSignalSpy closing(sheet.data(), &AddScheduleBottomSheetState::closeRequested);
        chooseAll(*sheet);
        sheet->save();
        sheet->save();  // one request at a time
        if (closedByHand) sheet->dismiss();
        QTRY_COMPARE_WITH_TIMEOUT(notice(), "Assignation enregistrée"_q, 10000);
        QCOMPARE(NoticeHost::instance().background(), QColor(0xFF065F46));
        // The request to close comes once, from the success, and only for a sheet that is still
        // open. A sheet closed by hand has none.
        QCOMPARE(closing.size(), closedByHand ? 0 : 1);
        QTRY_VERIFY(!screen->loading());
        QCOMPARE(procedures().count("upsert_schedule"_q), 1);
        // The log was not cleared after opening, so the first load counts as one and the reload as
        // the other.
        QCOMPARE(procedures().count("get_schedules_by_school"_q), 2);
        QTRY_VERIFY(!sheet);  // released once closed and done
    }

    // Delete: "Annuler" sends nothing; "Supprimer" deletes, tells so and reloads; a failure tells so.
    void deleting_data() {
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("expected");
        QTest::newRow("cancelled") << false << R"({"body":null})"_q << QString();
        QTest::newRow("deleted") << true << R"({"body":null})"_q << "Assignation supprimée"_q;
        // A refusal by the backend is told in the app's own words; the message "denied" from the
        // reply does not appear in the notice.
        QTest::newRow("failed") << true << R"({"status":403,"error":{"code":"42501","message":"denied"}})"_q
                                << "Erreur lors de la suppression: AppException(FORBIDDEN): Accès refusé."_q;
    }
    void deleting() {
        QFETCH(bool, confirmed);
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        reply("delete_schedule", answer);
        auto screen = openLoaded();
        QSignalSpy asked(screen->deleteQuestion(), &Question::asked);
        // Cleared after the first load, so what is recorded from here on comes from the delete and
        // its reload.
        m_backend.clearRequests();
        screen->confirmDelete("a2"_q);
        QCOMPARE(asked.size(), 1);
        const QVariantMap request = asked.first().at(0).toMap();
        QCOMPARE(request.value("title").toString(), "Confirmer la suppression"_q);
        QCOMPARE(request.value("text").toString(), "Voulez-vous vraiment supprimer cette assignation ?"_q);
        QCOMPARE(request.value("cancelText").toString(), "Annuler"_q);
        QCOMPARE(request.value("confirmText").toString(), "Supprimer"_q);
        QVERIFY(request.value("destructive").toBool());
        screen->deleteQuestion()->answer(confirmed);
        if (!confirmed) {
            // Time for a wrongly sent delete to reach the backend, as the absence of a request
            // can't be waited for.
            QTest::qWait(200);
            QVERIFY(m_backend.requests().empty());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(notice(), expected, 10000);
        // Compared as text, so the order of the keys counts too: the session's three values first,
        // then the id.
        QCOMPARE(lastBody("delete_schedule").dump(),
                 std::string(R"({"p_role":"Secretaire_Prefet","p_school_id":"s2","p_user_id":"u1","p_schedule_id":"a2"})"));
        QTRY_VERIFY(!screen->loading());
        // One read after a successful delete, none after a failed one.
        QCOMPARE(procedures().count("get_schedules_by_school"_q), expected == "Assignation supprimée"_q ? 1 : 0);
    }

    // Without a stored session: the loading ends at once, nothing is asked, and writes stop silently.
    void withoutASession() {
        // The store that init() installed is emptied before the screen is created, so the screen
        // finds no session from its start.
        m_secure->entries.clear();
        auto screen = openLoaded();
        QVERIFY(m_backend.requests().empty());
        QCOMPARE(screen->dayView(1)->count(), 0);
        AddScheduleBottomSheetState* sheet = openSheet(*screen, 0);
        QVERIFY(sheet);
        QCOMPARE(sheet->teachers()->count(), 0);
        // Called directly, because with empty lists the sheet has nothing to choose and its own
        // save() would stop at the incomplete form.
        auto direct = screen->saveSchedule(sheet, "t1"_q, "c1"_q, "s-phy"_q, 1);
        QTest::qWait(100);
        screen->confirmDelete("a1"_q);
        screen->deleteQuestion()->answer(true);
        QTest::qWait(200);
        QVERIFY(m_backend.requests().empty());
        QCOMPARE(notice(), QString());
        // A silent stop must not look like a success, so the sheet is still open.
        QVERIFY(sheet->isOpen());
    }

    // Closed while the three loads are under way: nothing is shown or changed.
    void closedDuringTheLoad() {
        // The classes are held back for 300 ms, so that the load can't be complete when the screen
        // is destroyed.
        reply("query_classes", QStringLiteral(R"({"body":%1,"delay_ms":300})").arg(QString::fromUtf8(kClasses)));
        auto screen = std::make_unique<ClassScheduleScreenState>();
        screen->start();
        // Waits until the backend has the request; destroying the screen earlier would not test a
        // reply that arrives for a closed screen.
        QTRY_VERIFY(procedures().contains("query_classes"_q));
        screen.reset();
        // Longer than the 300 ms delay, so the late reply has had time to arrive.
        QTest::qWait(500);
        QCOMPARE(notice(), QString());
    }
};

// Runs with a core application and no windows, since the tests drive the screen's state object and
// not its page.
QTEST_GUILESS_MAIN(TestClassScheduleScreen)
#include "tst_class_schedule_screen.moc"
