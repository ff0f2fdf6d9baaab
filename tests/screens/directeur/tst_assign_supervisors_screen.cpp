// The supervisors' class assignment model against the local stand-in backend over HTTP: the supervisors then
// the classes, kept only together; a supervisor's assignments; switching a class on and off, refused
// changes; the chip already chosen; and late answers for a supervisor who is no longer the chosen one.
#include "kit/notice_host.h"
#include "platform/backend_client.h"
#include "screens/directeur/directeur_assign_supervisors_screen.h"
#include "services/secure_storage_service.h"
#include "support/in_memory_secure_store.h"
#include "support/test_support.h"

#include "dev_backend.h"

#include <QSignalSpy>
#include <QTest>

using namespace tavrin;
using tavrin::directeur::AssignSupervisorsScreenState;
using J = dev::DevJson;

namespace {

const QString kDirector = QStringLiteral(
    R"({"userId":"u-dir","role":"Directeur_Discipline","schoolId":"s1","fullName":"Tshisekedi Marie","schoolName":"École","matricule":"D1"})");

// Two supervisors, one without an id, one without a name.
const J kSupervisors = J::parse(R"([
  {"id":"s-a","full_name":"Ilunga Pierre"},
  {"id":"s-b","full_name":"Nzuzi Esther"},
  {"full_name":"Sans identifiant"},
  {"id":"s-d","full_name":null}
])");
const J kClasses = J::parse(R"([
  {"id":"c1","nom":"1ère A","code":"1A"},
  {"id":"c2","nom":"2ème B","code":null},
  {"id":"c3"}
])");

J assignments(const char* supervisor, J rows, int delayMs = 0) {
    J reply{{"match", {{"p_supervisor_id", supervisor}}}, {"body", std::move(rows)}};
    if (delayMs) reply["delay_ms"] = delayMs;
    return reply;
}

J scenario(int delayA = 0) {
    J classesOf = J::object();
    classesOf["replies"] = J::array({assignments("s-a", J::parse(R"([{"class_id":"c1"}])"), delayA),
                                     assignments("s-b", J::parse(R"([{"class_id":"c2","class_name":"2ème B"}])"))});
    classesOf["default"] = J{{"body", J::array()}};
    return J{{"procedures",
              {{"set_app_context", {{"body", nullptr}}},
               {"query_profiles_by_role", {{"body", kSupervisors}}},
               {"query_classes", {{"body", kClasses}}},
               {"query_supervisor_classes", classesOf},
               {"insert_supervisor_class", {{"body", nullptr}}},
               {"delete_supervisor_class", {{"body", nullptr}}}}}};
}

QString notice() { return NoticeHost::instance().showing() ? NoticeHost::instance().message() : QString(); }

}  // namespace

class TestAssignSupervisorsScreen : public QObject {
    Q_OBJECT

    dev::DevBackend m_backend;
    std::shared_ptr<InMemorySecureStore> m_secure;

    std::unique_ptr<AssignSupervisorsScreenState> openLoaded() {
        auto screen = std::make_unique<AssignSupervisorsScreenState>();
        screen->start();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!screen->loading(), 10000); }();
        return screen;
    }
    // Opens the screen and chooses the supervisor at `index`, waiting for their assignments.
    std::unique_ptr<AssignSupervisorsScreenState> openChosen(int index) {
        auto screen = openLoaded();
        [&] {
            QVERIFY(screen->chooseSupervisor(index));
            QTRY_VERIFY_WITH_TIMEOUT(!screen->loading(), 10000);
        }();
        m_backend.clearRequests();
        return screen;
    }
    QStringList procedures() const {
        QStringList out;
        for (const auto& p : m_backend.procedures()) out << QString::fromStdString(p);
        return out;
    }
    static QStringList column(RowListModel* list, const QByteArray& role) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i) out << list->value(i, role).toString();
        return out;
    }
    static QStringList assigned(AssignSupervisorsScreenState& s) { return column(s.classes(), "assigned"); }

private Q_SLOTS:
    void initTestCase() {
        test::isolateAppFolders();
        m_backend.start();
        BackendClient::instance().initialize(QString::fromStdString(m_backend.baseUrl()), QStringLiteral("public-key"));
    }
    void init() {
        m_secure = std::make_shared<InMemorySecureStore>();
        m_secure->entries.insert(QStringLiteral("user_session"), kDirector);
        SecureStorageService::instance().setStoreForTesting(m_secure);
        m_backend.setScenario(scenario());
        m_backend.clearRequests();
        NoticeHost::instance().clear();
    }
    void cleanup() { NoticeHost::instance().clear(); }

    // The supervisors, then the classes, one after the other; no supervisor chosen yet.
    void loadsSupervisorsThenClasses() {
        auto screen = openLoaded();
        QCOMPARE(procedures(), (QStringList{"set_app_context", "query_profiles_by_role", "set_app_context", "query_classes"}));
        QCOMPARE(m_backend.requests().at(1).json().value("p_target_role", ""), std::string("Surveillant"));
        QCOMPARE(m_backend.requests().at(1).json().value("p_user_id", ""), std::string("u-dir"));
        QCOMPARE(column(screen->supervisors(), "name"),
                 (QStringList{"Ilunga Pierre", "Nzuzi Esther", "Sans identifiant", "—"}));
        QCOMPARE(column(screen->supervisors(), "selectable"), (QStringList{"true", "true", "false", "true"}));
        QCOMPARE(column(screen->classes(), "name"), (QStringList{"1ère A", "2ème B", "—"}));
        QCOMPARE(column(screen->classes(), "code"), (QStringList{"1A", "", ""}));
        QVERIFY(!screen->hasSelection());
        QVERIFY(screen->showPrompt());
        QVERIFY(!screen->showClassList() && !screen->showInitialProgress());
        QCOMPARE(notice(), QString());
        QVERIFY(!screen->toggleAssignment(0, true));  // nobody chosen: nothing sent
        QCOMPARE(int(m_backend.requests().size()), 4);
    }

    // Either load failing keeps nothing: an empty chip row and the prompt. A failed supervisors load never
    // asks for the classes.
    void failedLoads_data() {
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QString>("expectedNotice");
        QTest::newRow("supervisors") << "query_profiles_by_role" << QStringList{"set_app_context", "query_profiles_by_role"}
                                     << "Erreur: AppException(UNKNOWN): Panne des profils";
        QTest::newRow("classes") << "query_classes"
                                 << QStringList{"set_app_context", "query_profiles_by_role", "set_app_context", "query_classes"}
                                 << "Erreur: AppException(UNKNOWN): Panne des profils";
    }
    void failedLoads() {
        QFETCH(QString, procedure);
        QFETCH(QStringList, sent);
        QFETCH(QString, expectedNotice);
        m_backend.setProcedure(procedure.toStdString(),
                               {{"status", 400}, {"error", {{"code", "P0001"}, {"message", "Panne des profils"}}}});
        auto screen = openLoaded();
        QTest::qWait(20);
        QCOMPARE(procedures(), sent);
        QCOMPARE(notice(), expectedNotice);
        QCOMPARE(NoticeHost::instance().background(), QColor(0xFF991B1B));
        QVERIFY(screen->supervisors()->isEmpty());
        QVERIFY(screen->classes()->isEmpty());
        QVERIFY(screen->showPrompt());
    }

    // Choosing a chip: the switches go off at once, then the supervisor's classes; the chip already chosen
    // and a supervisor without an id send nothing.
    void choosingSupervisors() {
        auto screen = openLoaded();
        m_backend.clearRequests();
        QVERIFY(screen->chooseSupervisor(0));
        QCOMPARE(screen->selectedSupervisorId(), std::optional<QString>(QStringLiteral("s-a")));
        QVERIFY(screen->loading());
        QVERIFY(screen->showClassProgress());
        QCOMPARE(column(screen->supervisors(), "selected"), (QStringList{"true", "false", "false", "false"}));
        QTRY_VERIFY(!screen->loading());
        QCOMPARE(assigned(*screen), (QStringList{"true", "false", "false"}));
        QVERIFY(screen->showClassList());
        QCOMPARE(procedures(), (QStringList{"set_app_context", "query_supervisor_classes"}));
        QCOMPARE(m_backend.requests().at(1).body,
                 std::string(R"({"p_role":"Directeur_Discipline","p_school_id":"s1","p_user_id":"u-dir","p_supervisor_id":"s-a"})"));

        m_backend.clearRequests();
        QVERIFY(!screen->chooseSupervisor(0));  // already chosen
        QVERIFY(!screen->chooseSupervisor(2));  // no id
        QVERIFY(!screen->chooseSupervisor(9));  // no such chip
        QTest::qWait(50);
        QVERIFY(m_backend.requests().empty());
        QCOMPARE(screen->selectedSupervisorId(), std::optional<QString>(QStringLiteral("s-a")));

        QVERIFY(screen->chooseSupervisor(1));
        QCOMPARE(assigned(*screen), (QStringList{"false", "false", "false"}));
        QTRY_VERIFY(!screen->loading());
        QCOMPARE(assigned(*screen), (QStringList{"false", "true", "false"}));
        QVERIFY(screen->chooseSupervisor(3));  // without assignments: every switch off
        QTRY_VERIFY(!screen->loading());
        QCOMPARE(assigned(*screen), (QStringList{"false", "false", "false"}));
    }

    // A failed assignments load: the supervisor stays chosen, every switch off.
    void failedAssignmentsLoad() {
        auto screen = openLoaded();
        m_backend.setProcedure("query_supervisor_classes",
                               {{"status", 403}, {"error", {{"code", "42501"}, {"message", "permission denied"}}}});
        QVERIFY(screen->chooseSupervisor(1));
        QTRY_VERIFY(!screen->loading());
        QCOMPARE(notice(), QStringLiteral("Erreur attributions: AppException(FORBIDDEN): Accès refusé."));
        QCOMPARE(screen->selectedSupervisorId(), std::optional<QString>(QStringLiteral("s-b")));
        QCOMPARE(assigned(*screen), (QStringList{"false", "false", "false"}));
        QVERIFY(screen->showClassList());
    }

    // A switch sends its change with the chosen supervisor and the class, and moves only once accepted;
    // a refusal leaves it where it was. One change at a time.
    void switchingClasses_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("on") << 1 << true << false << "insert_supervisor_class" << QStringList{"true", "true", "false"};
        QTest::newRow("off") << 0 << false << false << "delete_supervisor_class" << QStringList{"false", "false", "false"};
        QTest::newRow("on, refused") << 2 << true << true << "insert_supervisor_class" << QStringList{"true", "false", "false"};
        QTest::newRow("off, refused") << 0 << false << true << "delete_supervisor_class" << QStringList{"true", "false", "false"};
    }
    void switchingClasses() {
        QFETCH(int, index);
        QFETCH(bool, on);
        QFETCH(bool, refused);
        QFETCH(QString, procedure);
        QFETCH(QStringList, after);
        J reply = refused ? J{{"status", 400}, {"error", {{"code", "23505"}, {"message", "duplicate key"}}}}
                          : J{{"body", nullptr}};
        reply["delay_ms"] = 200;
        m_backend.setProcedure(procedure.toStdString(), reply);
        auto screen = openChosen(0);
        const QStringList before = assigned(*screen);

        QVERIFY(screen->toggleAssignment(index, on));
        QVERIFY(screen->saving());
        QCOMPARE(assigned(*screen), before);  // not before the answer
        QVERIFY(!screen->toggleAssignment(1, true));  // one change at a time
        QTRY_VERIFY_WITH_TIMEOUT(!screen->saving(), 10000);
        QCOMPARE(assigned(*screen), after);
        QCOMPARE(notice(), refused ? QStringLiteral("Erreur lors de la mise à jour") : QString());
        QCOMPARE(procedures(), (QStringList{"set_app_context", procedure}));
        const J body = m_backend.requests().at(1).json();
        QCOMPARE(body.value("p_supervisor_id", ""), std::string("s-a"));
        QCOMPARE(QString::fromStdString(body.value("p_class_id", "")), (QStringList{"c1", "c2", "c3"}).at(index));
        QCOMPARE(body.value("p_role", ""), std::string("Directeur_Discipline"));
        QCOMPARE(body.value("p_school_id", ""), std::string("s1"));
        QCOMPARE(body.value("p_user_id", ""), std::string("u-dir"));
    }

    // A late answer of the assignments of a supervisor who is no longer chosen changes nothing shown.
    void lateAssignmentsOfAnotherSupervisor() {
        m_backend.setScenario(scenario(400));  // s-a's classes come late
        auto screen = openLoaded();
        QVERIFY(screen->chooseSupervisor(0));
        QTRY_VERIFY(procedures().contains(QStringLiteral("query_supervisor_classes")));
        QVERIFY(screen->chooseSupervisor(1));
        QTRY_VERIFY(!screen->loading());
        QCOMPARE(assigned(*screen), (QStringList{"false", "true", "false"}));
        QTest::qWait(600);  // s-a's answer has come meanwhile
        QCOMPARE(m_backend.procedures().size(), std::size_t(8));
        QCOMPARE(assigned(*screen), (QStringList{"false", "true", "false"}));
        QCOMPARE(screen->selectedSupervisorId(), std::optional<QString>(QStringLiteral("s-b")));
        QVERIFY(!screen->loading());
        QCOMPARE(notice(), QString());
    }

    // A switch changed just before another chip was chosen: its answer does not touch the new supervisor's
    // switches, and still ends the saving state (accepted or refused).
    void lateSwitchOfAnotherSupervisor_data() {
        QTest::addColumn<bool>("refused");
        QTest::newRow("accepted") << false;
        QTest::newRow("refused") << true;
    }
    void lateSwitchOfAnotherSupervisor() {
        QFETCH(bool, refused);
        J reply = refused ? J{{"status", 500}, {"error", {{"code", "XX000"}, {"message", "Panne"}}}} : J{{"body", nullptr}};
        reply["delay_ms"] = 400;
        m_backend.setProcedure("insert_supervisor_class", reply);
        auto screen = openChosen(0);
        QVERIFY(screen->toggleAssignment(2, true));  // c3 for s-a
        QVERIFY(screen->chooseSupervisor(1));        // the chips stay active
        QTRY_VERIFY(!screen->loading());
        QCOMPARE(assigned(*screen), (QStringList{"false", "true", "false"}));
        QVERIFY(screen->saving());
        QTRY_VERIFY_WITH_TIMEOUT(!screen->saving(), 10000);
        QCOMPARE(assigned(*screen), (QStringList{"false", "true", "false"}));
        QVERIFY(!screen->isAssigned(QStringLiteral("c3")));
        J body;
        for (const auto& r : m_backend.requests())
            if (r.procedure() == "insert_supervisor_class") body = r.json();
        QCOMPARE(body.value("p_supervisor_id", ""), std::string("s-a"));  // the id captured before the wait
        QCOMPARE(notice(), refused ? QStringLiteral("Erreur lors de la mise à jour") : QString());
        // The new supervisor's switches work again.
        m_backend.setProcedure("insert_supervisor_class", {{"body", nullptr}});
        QVERIFY(screen->toggleAssignment(0, true));
        QTRY_VERIFY(!screen->saving());
        QCOMPARE(assigned(*screen), (QStringList{"true", "true", "false"}));
    }

    // No stored session: loading ends with nothing sent and no notice.
    void noSession() {
        m_secure->entries.clear();
        auto screen = openLoaded();
        QTest::qWait(20);
        QVERIFY(m_backend.requests().empty());
        QCOMPARE(notice(), QString());
        QVERIFY(screen->showPrompt());
    }

    // Leaving the screen while a change runs: nothing crashes, nothing shows.
    void leftDuringAChange() {
        m_backend.setProcedure("insert_supervisor_class", {{"delay_ms", 300}, {"status", 500},
                                                           {"error", {{"code", "XX000"}, {"message", "Panne"}}}});
        auto screen = openChosen(0);
        QVERIFY(screen->toggleAssignment(1, true));
        QTRY_VERIFY(procedures().contains(QStringLiteral("insert_supervisor_class")));
        screen.reset();
        QTest::qWait(500);
        QCOMPARE(notice(), QString());
    }
};

QTEST_GUILESS_MAIN(TestAssignSupervisorsScreen)
#include "tst_assign_supervisors_screen.moc"
