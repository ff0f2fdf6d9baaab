// The secretary's assignments against the local stand-in backend: the layout by school type, the tabs'
// loads and their failures, the ordered list of chosen ids, what every call sends, the sheets' load and save
// failures, "Enregistrer" held back after a failed load, the silent reload after each way of closing, and
// no session.
#include "kit/notice_host.h"
#include "platform/backend_client.h"
#include "core/clock.h"
#include "screens/secretaire/secretaire_attribution_screen.h"
#include "services/api_client.h"
#include "services/secure_storage_service.h"
#include "support/await.h"
#include "support/test_support.h"

#include "dev_backend.h"

#include <QSignalSpy>
#include <QTest>

using namespace tavrin;
using namespace tavrin::secretaire;
using J = dev::DevJson;

namespace {

// init() stores this under "user_session". Its userId, role and schoolId come back as p_user_id,
// p_role and p_school_id in the requests the tests compare, so a change here must also be made in
// those expected JSON texts.
const QString kSession = QStringLiteral(
    R"({"userId":"sec-1","role":"Secretaire_Prefet","schoolId":"s1","fullName":"Mbuyi Claire","schoolName":"École","matricule":"SEC1"})");

// Wraps a JSON text as the "body" of a procedure entry, the shape the scenario expects for a
// normal reply.
J body(const char* json) { return J{{"body", J::parse(json)}}; }

// The error's message reappears inside kFailureText, so the two must be changed together.
J failure() {
    return J{{"status", 500}, {"error", {{"code", "P0001"}, {"message", "base indisponible"}, {"details", nullptr}, {"hint", nullptr}}}};
}

const char* kFailureText = "AppException(UNKNOWN): base indisponible";

// The rows are irregular on purpose. One teacher has no full_name, and class_names comes as an
// array, a plain string, null, an empty array or not at all. One subject has no name, another has
// it under "nom", m-3 is assigned twice, and a homeroom class is identified by either class_id or
// id. Tests below rely on each of these, so tidying a row removes a case. The object is built anew
// at each call, which lets setProcedure() alter its copy freely.
J scenario() {
    return J{{"procedures",
              {{"set_app_context", {{"body", nullptr}}},
               {"query_profiles_by_role", body(R"([{"id":"t-1","full_name":"Kabila Jean"},{"id":"t-2"}])")},
               {"query_professors_with_homeroom",
                body(R"([{"id":"t-1","full_name":"Kabila Jean","class_names":["2ème B","3ème A"]},)"
                     R"({"id":"t-2","full_name":"Ngalula Esther"},)"
                     R"({"id":"t-3","full_name":"Mwamba Patrick","class_names":null},)"
                     R"({"id":"t-4","full_name":"Tshala Ruth","class_names":"1ère A"},)"
                     R"({"id":"t-5","full_name":"Kalonji Michel","class_names":[]}])")},
               {"query_subjects", body(R"([{"id":"m-1","name":"Maths"},{"id":"m-2","name":"Français"},{"id":"m-3"},{"id":"m-4","nom":"Histoire"}])")},
               {"query_teacher_subjects", body(R"([{"subject_id":"m-3"},{"subject_id":"m-1"},{"subject_id":"m-3"}])")},
               {"manage_teacher_subjects", {{"body", nullptr}}},
               {"query_classes", body(R"([{"id":"c-1","nom":"1ère A"},{"id":"c-2","nom":"2ème B"},{"id":"c-3","nom":"3ème A"}])")},
               {"query_teacher_homeroom_classes", body(R"([{"class_id":"c-2"},{"id":"c-3"}])")},
               {"manage_class_homeroom", {{"body", nullptr}}}}}};
}

// Gives an empty string when no notice is showing, whatever message the host may still hold, so a
// test can check for "no notice" with isEmpty().
QString notice() { return NoticeHost::instance().showing() ? NoticeHost::instance().message() : QString(); }
// QRgb holds alpha in its top byte, so the expected opaque colours start with 0xFF.
QRgb noticeColour() { return NoticeHost::instance().background().rgba(); }

// Reads one role from each row in list order, so a single comparison checks the row count, the
// order and the texts.
QStringList column(RowListModel* list, const char* role) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->value(i, role).toString();
    return out;
}

}  // namespace

// Each test drives the real screen state objects over a local backend: init() resets the session,
// scenario, request log and notice, openScreen() starts a screen, waitLoaded() runs the event loop
// until its load ends, and sent() or procedures() then show what reached the backend. The backend,
// the API client, the secure storage service and the notice host are shared by all tests, so
// anything a test changes in them must be something init() resets.
class TestAttributionScreen : public QObject {
    Q_OBJECT

    dev::DevBackend m_backend;
    // Shared with SecureStorageService, so clearing its entries in the middle of a test takes the
    // session away from a screen that is already open.
    std::shared_ptr<InMemorySecureStore> m_secure;

    // Bodies of the logged requests for one procedure, in log order. The result may be empty, so
    // front() is only valid where the call has surely been made.
    std::vector<J> sent(const char* procedure) const {
        std::vector<J> out;
        for (const auto& r : m_backend.requests())
            if (r.procedure() == procedure) out.push_back(r.json());
        return out;
    }
    // Leaves out set_app_context, so the expected lists hold only the loads and saves a test is
    // about.
    QStringList procedures() const {
        QStringList out;
        for (const auto& p : m_backend.procedures())
            if (p != "set_app_context") out << QString::fromStdString(p);
        return out;
    }
    // Starts again from scenario() and replaces the backend's whole scenario, so a second call
    // undoes the first: only one procedure can differ from the default at a time.
    void setProcedure(const char* name, J entry) {
        J s = scenario();
        s["procedures"][name] = std::move(entry);
        m_backend.setScenario(s);
    }
    // The school type is set before start() because it decides which tab is shown and so which
    // load goes out first. The screen is returned with that load still under way; callers wait for
    // it themselves.
    std::unique_ptr<AttributionScreenState> openScreen(const QString& type) {
        auto screen = std::make_unique<AttributionScreenState>();
        screen->setSchoolType(type);
        screen->start();
        return screen;
    }
    // Gives false if the load is still running after 10 seconds. It returns at once when nothing
    // is loading, so the load must already have begun when this is called.
    static bool waitLoaded(ScreenState* s) { return QTest::qWaitFor([s] { return !s->loading(); }, 10000); }
    // Opens the sheet of the tab's teacher at `index` and waits for its loads.
    AssignmentSheetState* openSheet(TeacherTabState* tab, int index) {
        tab->openSheet(index);
        AssignmentSheetState* sheet = tab->openedSheet();
        // Null means either that no sheet opened or that its loads timed out, so callers check the
        // pointer first. Loads that end in an error still count as finished and the sheet is
        // returned, which sheetLoadFailure() needs.
        if (sheet && !waitLoaded(sheet)) return nullptr;
        return sheet;
    }

private Q_SLOTS:
    // The backend is started before its base URL is read and handed to the client. This runs once,
    // so the same backend and client serve every test.
    void initTestCase() {
        test::isolateAppFolders();
        m_backend.start();
        BackendClient::instance().initialize(QString::fromStdString(m_backend.baseUrl()), QStringLiteral("public-key"));
    }
    // Runs before every test and every data row. The store is a new one each time, so a test that
    // clears the session does not affect the next.
    void init() {
        m_secure = std::make_shared<InMemorySecureStore>();
        m_secure->entries.insert(QStringLiteral("user_session"), kSession);
        SecureStorageService::instance().setStoreForTesting(m_secure);
        m_backend.setScenario(scenario());
        m_backend.clearRequests();
        NoticeHost::instance().clear();
    }
    // Runs after a failed test too, so its notice does not stay up.
    void cleanup() { NoticeHost::instance().clear(); }

    // ---- layout ----

    void layoutBySchoolType_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("homeroomOnly");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("firstLoad");
        QTest::newRow("primaire") << "primaire" << true << "Titulaires" << "query_professors_with_homeroom";
        QTest::newRow("maternelle") << "maternelle" << true << "Titulaires" << "query_professors_with_homeroom";
        QTest::newRow("secondaire") << "secondaire" << false << "Attributions" << "query_profiles_by_role";
        // Only the exact texts "primaire" and "maternelle" give the single homeroom tab. This row
        // and the three after it fix the fallback: unknown or empty text, another case or a
        // leading blank all give the two-tab layout.
        QTest::newRow("unknown text") << "technique" << false << "Attributions" << "query_profiles_by_role";
        QTest::newRow("empty") << "" << false << "Attributions" << "query_profiles_by_role";
        QTest::newRow("another case") << "Primaire" << false << "Attributions" << "query_profiles_by_role";
        QTest::newRow("blank around") << " maternelle" << false << "Attributions" << "query_profiles_by_role";
    }
    void layoutBySchoolType() {
        QFETCH(QString, type);
        QFETCH(bool, homeroomOnly);
        QFETCH(QString, title);
        QFETCH(QString, firstLoad);
        auto screen = openScreen(type);
        QCOMPARE(screen->homeroomOnly(), homeroomOnly);
        QCOMPARE(screen->title(), title);
        const QStringList labels =
            homeroomOnly ? QStringList() : QStringList{QStringLiteral("Prof → Matières"), QStringLiteral("Titulaires")};
        QCOMPARE(screen->tabLabels(), labels);
        QCOMPARE(screen->currentTab(), 0);
        // The flag must already be up when start() returns, before the event loop runs; otherwise
        // the wait below would end before the load had begun.
        QVERIFY(screen->shownTab()->loading());
        QVERIFY(waitLoaded(screen->shownTab()));
        // Exactly one request: the tab that is not shown has loaded nothing yet.
        QCOMPARE(procedures(), QStringList{firstLoad});
        if (!homeroomOnly) {
            // The dumped text is compared, so the order of the keys counts as well as their
            // values: p_target_role follows the three session keys.
            QCOMPARE(QString::fromStdString(sent("query_profiles_by_role").front().dump()),
                     QStringLiteral(R"({"p_role":"Secretaire_Prefet","p_school_id":"s1","p_user_id":"sec-1","p_target_role":"Professeur"})"));
        }
    }

    // Each tab loads when it comes into view, with its progress indicator.
    void tabsLoadWhenShown() {
        auto screen = openScreen(QStringLiteral("secondaire"));
        QVERIFY(waitLoaded(screen->profSubjectsTab()));
        // The second teacher has no full_name and is shown as "Inconnu".
        QCOMPARE(column(screen->profSubjectsTab()->teachers(), "fullName"), (QStringList{"Kabila Jean", "Inconnu"}));
        screen->setCurrentTab(1);
        QVERIFY(screen->homeroomTab()->loading());
        QVERIFY(waitLoaded(screen->homeroomTab()));
        screen->setCurrentTab(0);
        QVERIFY(screen->profSubjectsTab()->loading());
        QVERIFY(waitLoaded(screen->profSubjectsTab()));
        // Coming back to the first tab asks the backend again instead of reusing the earlier list,
        // hence three loads for two tabs.
        QCOMPARE(procedures(), (QStringList{"query_profiles_by_role", "query_professors_with_homeroom", "query_profiles_by_role"}));
        // Unknown tabs change nothing.
        screen->setCurrentTab(2);
        QCOMPARE(screen->currentTab(), 0);
    }

    void homeroomLines() {
        auto screen = openScreen(QStringLiteral("primaire"));
        QVERIFY(waitLoaded(screen->homeroomTab()));
        // An array is joined with ", " (t-1) and a plain string is taken as it is (t-4). A
        // missing, null or empty class_names (t-2, t-3, t-5) gives "Aucune classe".
        QCOMPARE(column(screen->homeroomTab()->teachers(), "homeroomLine"),
                 (QStringList{"Titulaire de : 2ème B, 3ème A", "Titulaire de : Aucune classe", "Titulaire de : Aucune classe",
                              "Titulaire de : 1ère A", "Titulaire de : Aucune classe"}));
    }

    void emptyTeacherList() {
        // An empty reply is a valid result, not a failure, so no notice may appear.
        setProcedure("query_profiles_by_role", body("[]"));
        auto screen = openScreen(QStringLiteral("secondaire"));
        QVERIFY(waitLoaded(screen->profSubjectsTab()));
        QCOMPARE(screen->profSubjectsTab()->teachers()->count(), 0);
        QVERIFY(notice().isEmpty());
    }

    // A failed load keeps the list and shows "Erreur: " and the error's text form in bright red.
    void tabLoadFailure_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("procedure");
        QTest::newRow("subjects tab") << "secondaire" << "query_profiles_by_role";
        QTest::newRow("homeroom tab") << "primaire" << "query_professors_with_homeroom";
    }
    void tabLoadFailure() {
        QFETCH(QString, type);
        QFETCH(QString, procedure);
        auto screen = openScreen(type);
        TeacherTabState* tab = screen->shownTab();
        QVERIFY(waitLoaded(tab));
        const QStringList before = column(tab->teachers(), "fullName");
        QVERIFY(!before.isEmpty());
        // The failure is set only after a good first load, so there is a list that the failed one
        // could wrongly clear.
        setProcedure(procedure.toUtf8().constData(), failure());
        // With true the loading flag is raised, unlike the silent reload checked in
        // reloadAfterClosing().
        tab->fetch(true);
        QVERIFY(tab->loading());
        QVERIFY(waitLoaded(tab));
        QCOMPARE(column(tab->teachers(), "fullName"), before);
        QCOMPARE(notice(), QStringLiteral("Erreur: ") + QLatin1String(kFailureText));
        QCOMPARE(noticeColour(), QRgb(0xFFF44336));
    }

    // ---- the sheets ----

    // The chosen ids: the assigned ones in reply order without duplicates, then ticks in tick order.
    void orderedChoices_data() {
        QTest::addColumn<QList<int>>("ticks");  // choice index + 1 ticks it, -(index + 1) unticks it
        QTest::addColumn<QStringList>("chosen");
        // The backend replies m-3, m-1, m-3; the first m-3 keeps its place and the repeat is
        // dropped.
        QTest::newRow("as assigned") << QList<int>{} << QStringList{"m-3", "m-1"};
        QTest::newRow("tick one") << QList<int>{2} << QStringList{"m-3", "m-1", "m-2"};
        QTest::newRow("tick two, later first") << QList<int>{4, 2} << QStringList{"m-3", "m-1", "m-4", "m-2"};
        // Unticking m-3 leaves m-1; ticking it again appends it, so it does not get its old place
        // back.
        QTest::newRow("untick then tick again") << QList<int>{-3, 3} << QStringList{"m-1", "m-3"};
        QTest::newRow("tick twice") << QList<int>{2, 2} << QStringList{"m-3", "m-1", "m-2"};
        QTest::newRow("untick all") << QList<int>{-1, -3} << QStringList{};
        QTest::newRow("untick what is not chosen") << QList<int>{-2} << QStringList{"m-3", "m-1"};
        // From m-3, m-1: -3 leaves m-1, 4 and 2 append m-4 and m-2, -1 removes m-1, then 1 and 3
        // append m-1 and m-3, giving m-4, m-2, m-1, m-3.
        QTest::newRow("mixed") << QList<int>{-3, 4, 2, -1, 1, 3} << QStringList{"m-4", "m-2", "m-1", "m-3"};
    }
    void orderedChoices() {
        QFETCH(QList<int>, ticks);
        QFETCH(QStringList, chosen);
        auto screen = openScreen(QStringLiteral("secondaire"));
        QVERIFY(waitLoaded(screen->profSubjectsTab()));
        AssignmentSheetState* sheet = openSheet(screen->profSubjectsTab(), 0);
        QVERIFY(sheet);
        QCOMPARE(sheet->title(), QStringLiteral("Matières : Kabila Jean"));
        // A subject without a name is shown by its id (m-3), and "nom" is accepted in place of
        // "name" (m-4).
        QCOMPARE(column(sheet->choices(), "name"), (QStringList{"Maths", "Français", "m-3", "Histoire"}));
        // Ticks are stored as index + 1 so that the first choice can carry a sign too: -1 unticks
        // index 0, 4 ticks index 3.
        for (int tick : ticks) sheet->setChecked(std::abs(tick) - 1, tick > 0);
        QCOMPARE(sheet->chosenIds(), chosen);
        QStringList shownTicked;
        for (int i = 0; i < sheet->choices()->count(); ++i)
            if (sheet->choices()->value(i, "chosen").toBool()) shownTicked << sheet->choices()->value(i, "choiceId").toString();
        // The ticked rows are read in list order while chosenIds() is in tick order, so only the
        // sorted ids can be compared with them.
        QStringList sorted = chosen;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(shownTicked, sorted);  // choices are listed m-1..m-4
        m_backend.clearRequests();
        QVERIFY(sheet->canSave());
        test::await(sheet->saveTask());
        // The ids must be sent in the chosen order, not in the order of the list, so the array is
        // built from the unsorted ids.
        J want = J::array();
        for (const QString& id : chosen) want.push_back(id.toStdString());
        QCOMPARE(QString::fromStdString(sent("manage_teacher_subjects").front()["p_subject_ids"].dump()),
                 QString::fromStdString(want.dump()));
    }

    // What the two sheets send, the chosen teacher named in both loads and in the save; an empty list is sent.
    void sheetCalls_data() {
        QTest::addColumn<bool>("homeroom");
        QTest::addColumn<QStringList>("loads");
        QTest::addColumn<QString>("currentParams");
        QTest::addColumn<QString>("save");
        QTest::addColumn<QString>("listKey");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("chosen");
        QTest::newRow("subjects") << false << QStringList{"query_subjects", "query_teacher_subjects"}
                                  << R"({"p_role":"Secretaire_Prefet","p_school_id":"s1","p_user_id":"sec-1","p_teacher_id":"t-1"})"
                                  << "manage_teacher_subjects" << "p_subject_ids" << "Matières : Kabila Jean" << QStringList{"m-3", "m-1"};
        QTest::newRow("homeroom") << true << QStringList{"query_classes", "query_teacher_homeroom_classes"}
                                  << R"({"p_role":"Secretaire_Prefet","p_school_id":"s1","p_user_id":"sec-1","p_teacher_id":"t-1"})"
                                  << "manage_class_homeroom" << "p_class_ids" << "Titulaire : Kabila Jean" << QStringList{"c-2", "c-3"};
    }
    void sheetCalls() {
        QFETCH(bool, homeroom);
        QFETCH(QStringList, loads);
        QFETCH(QString, currentParams);
        QFETCH(QString, save);
        QFETCH(QString, listKey);
        QFETCH(QString, title);
        QFETCH(QStringList, chosen);
        auto screen = openScreen(QStringLiteral("secondaire"));
        if (homeroom) screen->setCurrentTab(1);
        TeacherTabState* tab = screen->shownTab();
        QVERIFY(waitLoaded(tab));
        m_backend.clearRequests();
        AssignmentSheetState* sheet = openSheet(tab, 0);
        QVERIFY(sheet);
        QCOMPARE(sheet->title(), title);
        QCOMPARE(procedures(), loads);
        // The list of all choices is asked for with the session keys alone; only the second load
        // carries the teacher's id.
        QCOMPARE(QString::fromStdString(sent(loads[0].toUtf8().constData()).front().dump()),
                 QStringLiteral(R"({"p_role":"Secretaire_Prefet","p_school_id":"s1","p_user_id":"sec-1"})"));
        QCOMPARE(QString::fromStdString(sent(loads[1].toUtf8().constData()).front().dump()), currentParams);
        QCOMPARE(sheet->chosenIds(), chosen);
        // Untick everything: the empty list is sent.
        for (int i = 0; i < sheet->choices()->count(); ++i) sheet->setChecked(i, false);
        // Connected before the save starts, so the signal cannot be missed.
        QSignalSpy closing(sheet, &AssignmentSheetState::closeRequested);
        test::await(sheet->saveTask());
        const std::vector<J> saves = sent(save.toUtf8().constData());
        QCOMPARE(int(saves.size()), 1);
        J want{{"p_role", "Secretaire_Prefet"}, {"p_school_id", "s1"}, {"p_user_id", "sec-1"}, {"p_teacher_id", "t-1"}};
        // Added last because the dumped texts are compared and the list follows p_teacher_id in
        // the request.
        want[listKey.toStdString()] = J::array();
        QCOMPARE(QString::fromStdString(saves.front().dump()), QString::fromStdString(want.dump()));
        // Success: the blue notice, then the sheet is asked to close.
        QCOMPARE(notice(), homeroom ? QStringLiteral("Titulaire enregistré avec succès") : QStringLiteral("Matières enregistrées avec succès"));
        QCOMPARE(noticeColour(), QRgb(0xFF1E3A8A));
        QCOMPARE(closing.count(), 1);
    }

    // The teacher's own homeroom classes (the report-card upload) name no teacher.
    void ownHomeroomClassesNameNoTeacher() {
        // Calls the API client directly, without a screen. With no teacher given, p_teacher_id
        // must be left out altogether, not sent as null.
        const UserSession session = UserSession::fromJson(kSession);
        test::await(ApiClient::instance().fetchTeacherHomeroomClasses(session));
        QCOMPARE(QString::fromStdString(sent("query_teacher_homeroom_classes").front().dump()),
                 QStringLiteral(R"({"p_role":"Secretaire_Prefet","p_school_id":"s1","p_user_id":"sec-1"})"));
    }

    // A failed load of either call: the bright red notice, nothing ticked, "Enregistrer" disabled, no save.
    void sheetLoadFailure_data() {
        QTest::addColumn<bool>("homeroom");
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QStringList>("sentLoads");
        // The two loads run one after the other: when the first fails, the second is never sent.
        // In the next row the first succeeds, so both appear.
        QTest::newRow("subjects") << false << "query_subjects" << QStringList{"query_subjects"};
        QTest::newRow("teacher's subjects") << false << "query_teacher_subjects" << QStringList{"query_subjects", "query_teacher_subjects"};
        QTest::newRow("classes") << true << "query_classes" << QStringList{"query_classes"};
        QTest::newRow("teacher's classes") << true << "query_teacher_homeroom_classes"
                                           << QStringList{"query_classes", "query_teacher_homeroom_classes"};
    }
    void sheetLoadFailure() {
        QFETCH(bool, homeroom);
        QFETCH(QString, failing);
        QFETCH(QStringList, sentLoads);
        auto screen = openScreen(homeroom ? QStringLiteral("maternelle") : QStringLiteral("secondaire"));
        TeacherTabState* tab = screen->shownTab();
        QVERIFY(waitLoaded(tab));
        setProcedure(failing.toUtf8().constData(), failure());
        m_backend.clearRequests();
        AssignmentSheetState* sheet = openSheet(tab, 0);
        QVERIFY(sheet);
        QCOMPARE(procedures(), sentLoads);
        QCOMPARE(notice(), QStringLiteral("Erreur chargement: ") + QLatin1String(kFailureText));
        QCOMPARE(noticeColour(), QRgb(0xFFF44336));
        // Holds even when the choices loaded and only the teacher's own assignments failed. An
        // empty list is a valid save, as sheetCalls() shows, so saving from this state would send
        // one that does not reflect the teacher's assignments.
        QVERIFY(sheet->chosenIds().isEmpty());
        QVERIFY(!sheet->canSave());
        // Both ways in are tried, since save() and saveTask() must each refuse by themselves,
        // without relying on a disabled button.
        sheet->save();
        test::await(sheet->saveTask());
        // Gives a request that was wrongly started time to reach the backend before the log is
        // compared.
        QTest::qWait(50);
        QCOMPARE(procedures(), sentLoads);  // nothing saved: the teacher keeps their assignments
    }

    // A failed save: the dark red notice; the sheet stays open with its ticks and may save again.
    void saveFailure_data() {
        QTest::addColumn<bool>("homeroom");
        QTest::addColumn<QString>("message");
        QTest::newRow("subjects") << false << "Erreur lors de l'enregistrement";
        QTest::newRow("homeroom") << true << "Erreur lors de l'attribution";
    }
    void saveFailure() {
        QFETCH(bool, homeroom);
        QFETCH(QString, message);
        // Only the save procedure fails; the tab's and the sheet's loads still answer normally.
        setProcedure(homeroom ? "manage_class_homeroom" : "manage_teacher_subjects", failure());
        auto screen = openScreen(homeroom ? QStringLiteral("primaire") : QStringLiteral("secondaire"));
        TeacherTabState* tab = screen->shownTab();
        QVERIFY(waitLoaded(tab));
        AssignmentSheetState* sheet = openSheet(tab, 1);
        QVERIFY(sheet);
        // For classes this appends c-1, giving c-2, c-3, c-1. For subjects m-1 is already chosen,
        // so the list stays m-3, m-1.
        sheet->setChecked(0, true);
        const QStringList ticks = sheet->chosenIds();
        QSignalSpy closing(sheet, &AssignmentSheetState::closeRequested);
        sheet->save();
        // busy() must be up as soon as save() returns, and canSave() down with it, so a second tap
        // cannot start another save.
        QVERIFY(sheet->busy());
        QVERIFY(!sheet->canSave());
        QTRY_VERIFY(!sheet->busy());
        QCOMPARE(notice(), message);
        QCOMPARE(noticeColour(), QRgb(0xFF991B1B));
        QCOMPARE(closing.count(), 0);
        QCOMPARE(sheet->chosenIds(), ticks);
        QVERIFY(sheet->canSave());
    }

    // Every closing of a sheet reloads the tab's list without its progress indicator; a sheet is fresh at
    // each opening.
    void reloadAfterClosing_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("saved") << "saved";
        QTest::newRow("dragged down after ticks") << "ticked";
        QTest::newRow("tapped outside while loading") << "loading";
    }
    void reloadAfterClosing() {
        QFETCH(QString, how);
        auto screen = openScreen(QStringLiteral("primaire"));
        TeacherTabState* tab = screen->homeroomTab();
        QVERIFY(waitLoaded(tab));
        // Created after the first load, so it counts only what happens from the sheet's opening
        // on; the check at the end wants no change at all.
        QSignalSpy loadingFlag(tab, &ScreenState::loadingChanged);
        tab->openSheet(0);
        // The QPointer turns null when the sheet is destroyed, which lets the test watch for its
        // deletion without touching a dangling pointer.
        QPointer<AssignmentSheetState> sheet = tab->openedSheet();
        QVERIFY(sheet);
        if (how != QLatin1String("loading")) {
            QVERIFY(waitLoaded(sheet));
            sheet->setChecked(0, true);
        }
        if (how == QLatin1String("saved")) {
            // A successful save only asks to be closed. The test plays the view's part and calls
            // dismiss() itself below, as it does for the other two ways of closing.
            QSignalSpy closing(sheet.data(), &AssignmentSheetState::closeRequested);
            sheet->save();
            QTRY_COMPARE(closing.count(), 1);
        }
        // Cleared just before closing, so the single teacher query expected next can only be the
        // reload.
        m_backend.clearRequests();
        sheet->dismiss();  // the view's sheet closed
        QTRY_COMPARE(int(sent("query_professors_with_homeroom").size()), 1);
        QVERIFY(!tab->loading());
        QTRY_VERIFY(!sheet);  // the sheet's model goes with it
        QTest::qWait(200);    // a load of the closed sheet still under way changes nothing
        QCOMPARE(loadingFlag.count(), 0);
        // A new opening starts from the backend's answer, not from the earlier ticks.
        AssignmentSheetState* again = openSheet(tab, 0);
        QVERIFY(again);
        // The first sheet had c-1 ticked as well in two of the rows. The backend's reply is fixed,
        // even after a save, so c-1 showing up here would mean that the old sheet's state was
        // kept.
        QCOMPARE(again->chosenIds(), (QStringList{"c-2", "c-3"}));
    }

    // Without a session: the lists stay as they were, nothing is sent, no notice, nothing can be saved.
    void noSession() {
        // Removed before the screen opens, so the very first load finds no session. It must still
        // end, or the wait below would time out.
        m_secure->entries.clear();
        auto screen = openScreen(QStringLiteral("secondaire"));
        QVERIFY(waitLoaded(screen->profSubjectsTab()));
        QCOMPARE(screen->profSubjectsTab()->teachers()->count(), 0);
        QVERIFY(procedures().isEmpty());
        QVERIFY(notice().isEmpty());
    }
    void sheetWithoutSession() {
        auto screen = openScreen(QStringLiteral("secondaire"));
        QVERIFY(waitLoaded(screen->profSubjectsTab()));
        // Removed only once the tab has loaded: the sheet must look up the session for its own
        // loads, not rely on the one the tab used.
        m_secure->entries.clear();
        m_backend.clearRequests();
        AssignmentSheetState* sheet = openSheet(screen->profSubjectsTab(), 0);
        QVERIFY(sheet);
        QCOMPARE(sheet->choices()->count(), 0);
        QVERIFY(!sheet->canSave());
        QVERIFY(procedures().isEmpty());
        QVERIFY(notice().isEmpty());
    }

    // A screen closed during its load changes nothing and does not crash.
    void closedDuringLoad() {
        // The reply is held back for 300 ms, so the screen is destroyed while its request is still
        // open.
        setProcedure("query_profiles_by_role", J{{"body", J::array()}, {"delay_ms", 300}});
        auto screen = openScreen(QStringLiteral("secondaire"));
        screen.reset();
        // Longer than the delay and with the event loop running, so the late reply arrives after
        // the screen is gone.
        QTest::qWait(500);
        QVERIFY(notice().isEmpty());
    }
};

// Supplies main() with an application object and its event loop. The .moc include that follows is
// needed because a Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestAttributionScreen)
#include "tst_attribution_screen.moc"
