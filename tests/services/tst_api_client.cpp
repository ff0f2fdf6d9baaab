// ApiClient against the local stand-in backend over real HTTP: the context step, the failure mapping, the
// parameters and result shapes of the typed operations, and the students' time-out.
#include "devbackend/local_backend.h"
#include "services/api_client.h"
#include "support/test_support.h"

#include <QTest>
#include <QTimeZone>

using namespace tavrin;
using tavrin::dev::DevJson;
using tavrin::test::failure;
using tavrin::test::jsonText;
using tavrin::test::run;

namespace {

// The defaults describe a complete session, so a test overrides just the part it is about, in the
// order user id, role, school id. Expected request bodies further down spell out u-1, Professeur
// and s-1 by hand, so changing a default here breaks them.
UserSession session(QString userId = QStringLiteral("u-1"), QString role = QStringLiteral("Professeur"),
                    QString schoolId = QStringLiteral("s-1")) {
    return UserSession{userId, role, schoolId, QStringLiteral("Jean Kabila"), QStringLiteral("École Démo"),
                       QStringLiteral("PROF001")};
}

// A scenario maps a procedure name to its scripted reply. The context step has to succeed here,
// because an operation that runs it first would otherwise fail before reaching its own procedure.
DevJson baseScenario() {
    return DevJson{{"procedures", {{"set_app_context", {{"body", nullptr}}}}}};
}

// Assigning by name also replaces an entry that is already there. The entry is either a good reply
// (body), an error with its status, raw text with a content type, or a request that is never
// answered; delay_ms postpones a good reply.
DevJson withProcedure(const std::string& name, DevJson entry) {
    DevJson s = baseScenario();
    s["procedures"][name] = std::move(entry);
    return s;
}

// The parameters of the recorded request of `procedure`, as an unordered JSON value.
nlohmann::json sentParams(const tavrin::dev::DevBackend& server, const std::string& procedure) {
    // The first match wins. A test that sends the same procedure twice must clear or reset the
    // recorded requests in between, or it compares the older body.
    for (const auto& r : server.requests()) {
        if (r.procedure() == procedure) return nlohmann::json::parse(r.body);
    }
    // Null stands for a procedure that was not sent. Compared as text it differs from any expected
    // object, so a missing request fails the test.
    return nullptr;
}

// Gives operations with different result types one common signature. The value is dropped, but an
// exception still passes through co_await to whoever awaits the wrapper, so failures stay visible.
// The task is taken by value so that the wrapper's coroutine frame owns it while suspended; a
// reference could dangle.
template <typename T>
QCoro::Task<> discard(QCoro::Task<T> task) {
    co_await std::move(task);
}

using Operation = std::function<QCoro::Task<>(const UserSession&)>;

// Every typed operation, by name, with fixed arguments; results are dropped.
const std::map<QString, Operation>& operations() {
    // The map is filled once, on first use. Its lambdas outlive the local name api, but capturing
    // a reference by reference binds them to the client object itself, so it is that object which
    // has to last.
    static const std::map<QString, Operation> ops = [] {
        std::map<QString, Operation> m;
        auto& api = ApiClient::instance();
        m["fetchClasses"] = [&api](const UserSession& s) { return discard(api.fetchClasses(s)); };
        m["fetchStudentsByClass"] = [&api](const UserSession& s) { return discard(api.fetchStudentsByClass(s, "c-1")); };
        m["fetchSupervisorClasses"] = [&api](const UserSession& s) { return discard(api.fetchSupervisorClasses(s, "sv-1")); };
        // Operations that already return a task without a value need no discard() and are handed
        // on as they are.
        m["assignSupervisorClass"] = [&api](const UserSession& s) { return api.assignSupervisorClass(s, "sv-1", "c-1"); };
        m["unassignSupervisorClass"] = [&api](const UserSession& s) { return api.unassignSupervisorClass(s, "sv-1", "c-1"); };
        m["fetchProfilesByRole"] = [&api](const UserSession& s) { return discard(api.fetchProfilesByRole(s, "Surveillant")); };
        m["fetchActiveSchoolYear"] = [&api](const UserSession& s) { return discard(api.fetchActiveSchoolYear(s)); };
        m["fetchParentStudent"] = [&api](const UserSession& s) { return discard(api.fetchParentStudent(s)); };
        m["fetchParentActivities"] = [&api](const UserSession& s) {
            return discard(api.fetchParentActivities(s, "c-1", "2024-03-04", "st-1"));
        };
        m["fetchSchoolSuspensions"] = [&api](const UserSession& s) { return discard(api.fetchSchoolSuspensions(s)); };
        m["addSchoolSuspension"] = [&api](const UserSession& s) {
            return api.addSchoolSuspension(s, "y-1", "Congé de Pâques", "2024-03-25", "2024-04-05");
        };
        m["removeSchoolSuspension"] = [&api](const UserSession& s) { return api.removeSchoolSuspension(s, "sp-1"); };
        m["fetchNotifications"] = [&api](const UserSession& s) { return discard(api.fetchNotifications(s)); };
        m["insertNotification"] = [&api](const UserSession& s) {
            return api.insertNotification(s, Json{{"title", "Réunion"}, {"body", "Demain"}});
        };
        m["fetchDisciplineLogs"] = [&api](const UserSession& s) { return discard(api.fetchDisciplineLogs(s)); };
        m["bulkInsertDisciplineActions"] = [&api](const UserSession& s) {
            return discard(api.bulkInsertDisciplineActions(s, "c-1", std::nullopt, {"st-1", "st-2"}, "Retard"));
        };
        m["insertDisciplineLog"] = [&api](const UserSession& s) { return api.insertDisciplineLog(s, "c-1", "st-1"); };
        m["getSchedules"] = [&api](const UserSession& s) { return discard(api.getSchedules(s)); };
        m["upsertSchedule"] = [&api](const UserSession& s) { return discard(api.upsertSchedule(s, "c-1", 3, "m-1", "t-1")); };
        m["deleteSchedule"] = [&api](const UserSession& s) { return api.deleteSchedule(s, "e-1"); };
        m["getTeachersWithSubjects"] = [&api](const UserSession& s) { return discard(api.getTeachersWithSubjects(s)); };
        m["fetchTeacherSubjects"] = [&api](const UserSession& s) { return discard(api.fetchTeacherSubjects(s, "t-1")); };
        m["fetchSubjects"] = [&api](const UserSession& s) { return discard(api.fetchSubjects(s)); };
        m["manageTeacherSubjects"] = [&api](const UserSession& s) { return api.manageTeacherSubjects(s, "t-1", {"m-1", "m-2"}); };
        m["manageClassHomeroom"] = [&api](const UserSession& s) { return api.manageClassHomeroom(s, "t-1", {"c-1"}); };
        m["fetchTeacherHomeroomClasses"] = [&api](const UserSession& s) { return discard(api.fetchTeacherHomeroomClasses(s)); };
        m["fetchProfessorsWithHomeroom"] = [&api](const UserSession& s) { return discard(api.fetchProfessorsWithHomeroom(s)); };
        m["getMySchoolCode"] = [&api](const UserSession& s) { return discard(api.getMySchoolCode(s)); };
        return m;
    }();
    return ops;
}

}  // namespace

// All slots share one backend and the client singletons, so state could leak from one test to the
// next. Each slot therefore scripts its replies with reset() before it starts an operation, and
// reads the recorded requests only after the operation has got far enough.
class TestApiClient : public QObject {
    Q_OBJECT

private:
    // Exists only from initTestCase() to cleanupTestCase(). server() dereferences it unchecked, so
    // it may be called only between those two.
    std::unique_ptr<tavrin::test::LocalBackend> m_backend;
    tavrin::dev::DevBackend& server() { return m_backend->server; }

    // The result is an optional, so callers check it with QVERIFY before reading the code or
    // message; dereferencing an empty one is undefined behaviour.
    std::optional<AppException> appFailure(QCoro::Task<> task) { return failure<AppException>(std::move(task)); }

private Q_SLOTS:
    void initTestCase() { m_backend = std::make_unique<tavrin::test::LocalBackend>(baseScenario()); }
    // Qt Test calls this before each test function and again before each data row. Tests that
    // expect an empty request list or an exact list of procedures count on that fresh start.
    void init() { m_backend->reset(baseScenario()); }
    void cleanupTestCase() { m_backend.reset(); }

    // ---- failure mapping ----

    void mapsFailures_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<DevJson>("reply");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        const QString network = AppException::network().message();
        // A null code leaves the member out altogether instead of sending null. That sets the "no
        // code" row apart from the row with a code the mapping does not know; both end as UNKNOWN
        // and keep the server's own message.
        auto error = [](DevJson code, const char* message, int status = 400) {
            DevJson e{{"message", message}, {"details", nullptr}, {"hint", nullptr}};
            if (!code.is_null()) e["code"] = code;
            return DevJson{{"status", status}, {"error", e}};
        };
        // The same eight replies are given at either step, which makes 16 rows: a failure has to
        // map to the same code and message whether the context step or the procedure itself was
        // refused.
        for (const QString& where : {QStringLiteral("procedure"), QStringLiteral("context")}) {
            const QByteArray w = where.toUtf8();
            // For the three known codes the server's text is dropped in favour of the app's own:
            // "permission denied" must not reach the caller.
            QTest::addRow("%s 42501", w.data()) << where << error("42501", "permission denied", 403) << "FORBIDDEN"
                                                << AppException::forbidden().message();
            QTest::addRow("%s PGRST116", w.data()) << where << error("PGRST116", "no rows", 406) << "NOT_FOUND"
                                                   << AppException::notFound().message();
            QTest::addRow("%s 23505", w.data()) << where << error("23505", "duplicate key", 409) << "DUPLICATE"
                                                << AppException::duplicate().message();
            QTest::addRow("%s other code", w.data()) << where << error("P0001", "Classe déjà clôturée") << "UNKNOWN"
                                                     << QStringLiteral("Classe déjà clôturée");
            QTest::addRow("%s no code", w.data()) << where << error(nullptr, "Erreur interne", 500) << "UNKNOWN"
                                                  << QStringLiteral("Erreur interne");
            QTest::addRow("%s html 500", w.data())
                << where << DevJson{{"status", 500}, {"raw", "<html><body>Bad gateway</body></html>"}, {"content_type", "text/html"}}
                << "NETWORK" << network;
            // The status is 200 but the body stops in the middle of a string. A good status is not
            // enough: a body that cannot be parsed counts as a network failure.
            QTest::addRow("%s truncated json", w.data())
                << where << DevJson{{"status", 200}, {"raw", "[{\"id\": \"c-1\", \"nom\": \"1A"}, {"content_type", "application/json"}}
                << "NETWORK" << network;
            // The code 42501 would normally give FORBIDDEN. Without a message member the body is
            // not taken for a backend error at all, so the result is NETWORK.
            QTest::addRow("%s json error without message", w.data())
                << where << DevJson{{"status", 502}, {"body", {{"code", "42501"}, {"error", "gateway"}}}} << "NETWORK" << network;
        }
    }
    void mapsFailures() {
        QFETCH(QString, where);
        QFETCH(DevJson, reply);
        QFETCH(QString, code);
        QFETCH(QString, message);
        const std::string failing = where == QLatin1String("context") ? "set_app_context" : "query_classes";
        DevJson scenario = withProcedure("query_classes", {{"body", DevJson::array()}});
        // Overwrites the good reply of the one step that has to fail; the other step keeps
        // answering normally, so the failure can come from one place only.
        scenario["procedures"][failing] = reply;
        m_backend->reset(scenario);

        const auto e = appFailure(discard(ApiClient::instance().rpc("query_classes", Json::object(), session())));
        QVERIFY(e);
        QCOMPARE(e->code(), code);
        QCOMPARE(e->message(), message);
        // A refused context step means the procedure is never sent.
        const std::vector<std::string> expected = where == QLatin1String("context")
                                                      ? std::vector<std::string>{"set_app_context"}
                                                      : std::vector<std::string>{"set_app_context", "query_classes"};
        QCOMPARE(m_backend->procedures(), expected);
    }

    void connectionRefusedIsNetwork() {
        // A server that has just been stopped leaves a local address where nothing should be
        // listening, so the connection is refused at once and no time-out has to run down.
        tavrin::dev::DevBackend gone;
        gone.start();
        const QString url = QString::fromStdString(gone.baseUrl());
        gone.stop();
        // Points the shared client at the stopped server instead of m_backend. Both ways in are
        // then tried, because rpc() starts with the context step while saveFcmToken() sends its
        // procedure directly.
        BackendClient::instance().initialize(url, tavrin::test::kTestAnonKey);
        const auto viaRpc = appFailure(discard(ApiClient::instance().rpc("query_classes", Json::object(), session())));
        QVERIFY(viaRpc);
        QCOMPARE(viaRpc->code(), QStringLiteral("NETWORK"));
        const auto viaToken = appFailure(ApiClient::instance().saveFcmToken(session(), "tok"));
        QVERIFY(viaToken);
        QCOMPARE(viaToken->code(), QStringLiteral("NETWORK"));
    }

    // setContext alone maps nothing: the caller sees the backend client's own error.
    void setContextPassesBackendErrorsUnmapped() {
        // The same kind of refusal sent through rpc() ends as FORBIDDEN with the app's own text,
        // as the "context 42501" row shows. Here both the code and the text "denied" have to come
        // through as the server gave them.
        m_backend->reset(DevJson{{"procedures", {{"set_app_context", {{"status", 403}, {"error", {{"code", "42501"}, {"message", "denied"}}}}}}}});
        const auto e = failure<BackendError>(ApiClient::instance().setContext(session()));
        QVERIFY(e);
        QCOMPARE(e->code(), QStringLiteral("42501"));
        QCOMPARE(e->message(), QStringLiteral("denied"));
    }

    // ---- result shapes ----

    void checksResultShapes_data() {
        // The replies in this table are not errors; the shape of the JSON alone decides. The start
        // of each row name tells what the operation accepts: a list of rows, a first row, a text,
        // a text or nothing, or anything at all.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<DevJson>("body");
        QTest::addColumn<bool>("accepted");
        // The empty object counts as a row too: the check covers the list and the kind of its
        // elements, not which members they have.
        QTest::newRow("rows: list of rows") << "fetchClasses" << "query_classes" << DevJson::parse(R"([{"id":"c-1"},{}])") << true;
        QTest::newRow("rows: empty list") << "fetchDisciplineLogs" << "query_discipline_logs" << DevJson::array() << true;
        QTest::newRow("rows: one row, not a list") << "fetchClasses" << "query_classes" << DevJson::parse(R"({"id":"c-1"})") << false;
        QTest::newRow("rows: null") << "getSchedules" << "get_schedules_by_school" << DevJson(nullptr) << false;
        // One bad element refuses the whole list. The 2 makes the call fail; the good row before
        // it is not returned on its own.
        QTest::newRow("rows: element not a row") << "fetchSubjects" << "query_subjects" << DevJson::parse(R"([{"id":1}, 2])") << false;
        QTest::newRow("rows (students): text") << "fetchStudentsByClass" << "query_students_by_class" << DevJson("x") << false;
        QTest::newRow("rows (bulk insert): row") << "bulkInsertDisciplineActions" << "bulk_insert_discipline_actions"
                                                 << DevJson::parse(R"({"skipped":[]})") << false;
        QTest::newRow("first row: text") << "fetchActiveSchoolYear" << "query_active_school_year" << DevJson("2024") << false;
        QTest::newRow("first row: list of numbers") << "fetchParentStudent" << "query_parent_data" << DevJson::parse("[1]") << false;
        QTest::newRow("text: text") << "upsertSchedule" << "upsert_schedule" << DevJson("e-9") << true;
        // A number is not converted to text, so 12 does not become "12". Null is refused as well,
        // unlike for getMySchoolCode, where it means that there is no code.
        QTest::newRow("text: number") << "upsertSchedule" << "upsert_schedule" << DevJson(12) << false;
        QTest::newRow("text: null") << "upsertSchedule" << "upsert_schedule" << DevJson(nullptr) << false;
        QTest::newRow("text or nothing: number") << "getMySchoolCode" << "get_my_school_code" << DevJson(42) << false;
        // Operations without a result ignore the body, so even an unexpected object is a success.
        QTest::newRow("none: anything") << "deleteSchedule" << "delete_schedule" << DevJson::parse(R"({"weird":[1]})") << true;
        QTest::newRow("none: text") << "assignSupervisorClass" << "insert_supervisor_class" << DevJson("ok") << true;
    }
    void checksResultShapes() {
        QFETCH(QString, operation);
        QFETCH(QString, procedure);
        QFETCH(DevJson, body);
        QFETCH(bool, accepted);
        m_backend->reset(withProcedure(procedure.toStdString(), {{"body", body}}));
        tavrin::test::Running<void> running(operations().at(operation)(session()));
        QVERIFY(running.waitDone());
        QCOMPARE(tavrin::test::appExceptionCode(running), accepted ? QString() : QStringLiteral("NETWORK"));
        // An exception of another type has no AppException code to show, so for accepted rows the
        // absence of any error is checked as well.
        if (accepted) QVERIFY(!running.error());
        // The request did reach the server, so a refusal comes from judging the reply and not from
        // a check made before sending.
        QCOMPARE(m_backend->procedures().back(), procedure.toStdString());
    }

    // The comparison is on the dumped text, so the order of members counts too: "nom" has to stay
    // before "id", the number 7 must stay a number, and the null code must not be dropped.
    void rowsComeBackAsGiven() {
        m_backend->reset(withProcedure("query_classes", {{"body", DevJson::parse(R"([{"nom":"1A","id":7,"code":null},{"id":"c-2"}])")}}));
        const Json rows = run(ApiClient::instance().fetchClasses(session()));
        QCOMPARE(QString::fromStdString(rows.dump()), QStringLiteral(R"([{"nom":"1A","id":7,"code":null},{"id":"c-2"}])"));
    }

    void getMySchoolCode_data() {
        QTest::addColumn<DevJson>("body");
        QTest::addColumn<QString>("expected");  // "<none>" for nothing
        QTest::newRow("text") << DevJson("DEMO01") << "DEMO01";
        QTest::newRow("null") << DevJson(nullptr) << "<none>";
        QTest::newRow("empty text") << DevJson("") << "";
    }
    void getMySchoolCode() {
        QFETCH(DevJson, body);
        QFETCH(QString, expected);
        m_backend->reset(withProcedure("get_my_school_code", {{"body", body}}));
        const std::optional<QString> code = run(ApiClient::instance().getMySchoolCode(session()));
        QCOMPARE(code.value_or(QStringLiteral("<none>")), expected);
        // Sent through rpc with an empty map: the session's three are not added.
        QCOMPARE(jsonText(sentParams(server(), "get_my_school_code")), QStringLiteral("{}"));
    }

    void fetchActiveSchoolYear() {
        // An empty list is a valid answer meaning that there is no active year. It gives an empty
        // optional, not the failure that a text or a list of numbers causes.
        m_backend->reset(withProcedure("query_active_school_year", {{"body", DevJson::array()}}));
        QVERIFY(!run(ApiClient::instance().fetchActiveSchoolYear(session())).has_value());
        // With several rows the first one wins, in the order the server sent them: y-1 is returned
        // although y-2 has the later label.
        m_backend->reset(withProcedure("query_active_school_year",
                                       {{"body", DevJson::parse(R"([{"id":"y-1","label":"2023-2024"},{"id":"y-2","label":"2024-2025"}])")}}));
        const std::optional<Json> year = run(ApiClient::instance().fetchActiveSchoolYear(session()));
        QVERIFY(year.has_value());
        QCOMPARE(year->at("id").get<std::string>(), std::string("y-1"));
    }

    // ---- what is sent, in which order ----

    void contextStepPrecedesEveryOperation() {
        DevJson scenario = baseScenario();
        // Every procedure answers with what each result kind accepts.
        const std::map<std::string, DevJson> bodies = {{"upsert_schedule", "e-1"}, {"get_my_school_code", nullptr}};
        // This list has to hold the procedure of each entry in operations(). An operation added
        // there needs its procedure here too, so that it finds a scripted answer.
        for (const char* p : {"query_classes", "query_students_by_class", "query_supervisor_classes", "insert_supervisor_class",
                              "delete_supervisor_class", "query_profiles_by_role", "query_active_school_year", "query_parent_data",
                              "query_parent_activities", "query_school_suspensions", "insert_school_suspension",
                              "delete_school_suspension", "query_notifications", "insert_notification", "query_discipline_logs",
                              "bulk_insert_discipline_actions", "insert_discipline_log", "get_schedules_by_school", "upsert_schedule",
                              "delete_schedule", "get_teachers_with_subjects", "query_teacher_subjects", "query_subjects",
                              "manage_teacher_subjects", "manage_class_homeroom", "query_teacher_homeroom_classes",
                              "query_professors_with_homeroom", "get_my_school_code"}) {
            const auto it = bodies.find(p);
            // An empty list suits operations that want rows, a first row or nothing. Only the two
            // exceptions above differ: upsert_schedule must answer with a text, and
            // get_my_school_code with a text or null.
            scenario["procedures"][p] = {{"body", it != bodies.end() ? it->second : DevJson::array()}};
        }
        m_backend->reset(scenario);
        // Guards the loop below against silently covering less: adding or removing an operation
        // forces a change here, and with it a look at the procedure list above.
        QCOMPARE(int(operations().size()), 28);
        for (const auto& [name, op] : operations()) {
            // Forgets the recorded requests but keeps the scripted replies. Without it the count
            // of two would fail from the second operation on, and sentParams() would keep finding
            // the first operation's context step.
            server().clearRequests();
            tavrin::test::Running<void> running(op(session()));
            // All operations share one test row, so the name is put into the message; otherwise a
            // failure would not tell which operation caused it.
            QVERIFY2(running.waitDone(), qPrintable(name));
            QVERIFY2(!running.error(), qPrintable(name));
            const auto sent = m_backend->procedures();
            QCOMPARE(int(sent.size()), 2);
            QCOMPARE(sent.front(), std::string("set_app_context"));
            // The context step carries the session's identity, each time.
            QCOMPARE(jsonText(sentParams(server(), "set_app_context")),
                     jsonText(nlohmann::json::parse(R"({"p_user_id":"u-1","p_role":"Professeur","p_school_id":"s-1"})")));
        }
    }

    void sendsOperationParameters_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<QString>("expected");  // JSON of the sent parameters besides the session's three
        // The order of members in these texts does not matter: both sides are parsed into
        // nlohmann::json, which sorts its keys before they are compared as text.
        QTest::newRow("students") << "fetchStudentsByClass" << "query_students_by_class" << R"({"p_class_id":"c-1"})";
        QTest::newRow("supervisor classes") << "fetchSupervisorClasses" << "query_supervisor_classes" << R"({"p_supervisor_id":"sv-1"})";
        QTest::newRow("assign") << "assignSupervisorClass" << "insert_supervisor_class" << R"({"p_supervisor_id":"sv-1","p_class_id":"c-1"})";
        QTest::newRow("unassign") << "unassignSupervisorClass" << "delete_supervisor_class" << R"({"p_supervisor_id":"sv-1","p_class_id":"c-1"})";
        QTest::newRow("profiles") << "fetchProfilesByRole" << "query_profiles_by_role" << R"({"p_target_role":"Surveillant"})";
        QTest::newRow("activities") << "fetchParentActivities" << "query_parent_activities"
                                    << R"({"p_class_id":"c-1","p_date":"2024-03-04","p_student_id":"st-1"})";
        QTest::newRow("add suspension") << "addSchoolSuspension" << "insert_school_suspension"
                                        << R"({"p_school_year_id":"y-1","p_label":"Congé de Pâques","p_start_date":"2024-03-25","p_end_date":"2024-04-05"})";
        QTest::newRow("remove suspension") << "removeSchoolSuspension" << "delete_school_suspension" << R"({"p_suspension_id":"sp-1"})";
        // The author is not an argument of the call but the session's user id, u-1. The missing
        // motif is sent as an explicit null and not left out.
        QTest::newRow("bulk discipline") << "bulkInsertDisciplineActions" << "bulk_insert_discipline_actions"
                                         << R"({"p_author_id":"u-1","p_class_id":"c-1","p_motif":null,"p_student_ids":["st-1","st-2"],"p_type_action":"Retard"})";
        // The call passes only a class and a student. The type "Convocation" is filled in on the
        // client's side, whereas the bulk operation sends the type it was given, "Retard".
        QTest::newRow("convocation") << "insertDisciplineLog" << "insert_discipline_log"
                                     << R"({"p_author_id":"u-1","p_class_id":"c-1","p_student_id":"st-1","p_motif":null,"p_type_action":"Convocation"})";
        QTest::newRow("upsert schedule") << "upsertSchedule" << "upsert_schedule"
                                         << R"({"p_class_id":"c-1","p_day_of_week":3,"p_subject_id":"m-1","p_teacher_id":"t-1"})";
        QTest::newRow("delete schedule") << "deleteSchedule" << "delete_schedule" << R"({"p_schedule_id":"e-1"})";
        QTest::newRow("teacher subjects") << "fetchTeacherSubjects" << "query_teacher_subjects" << R"({"p_teacher_id":"t-1"})";
        QTest::newRow("manage subjects") << "manageTeacherSubjects" << "manage_teacher_subjects" << R"({"p_teacher_id":"t-1","p_subject_ids":["m-1","m-2"]})";
        QTest::newRow("manage homeroom") << "manageClassHomeroom" << "manage_class_homeroom" << R"({"p_teacher_id":"t-1","p_class_ids":["c-1"]})";
        QTest::newRow("classes") << "fetchClasses" << "query_classes" << "{}";
        // The teacher's own homeroom classes name nobody; the secretary's sheet names the chosen teacher.
        QTest::newRow("own homeroom classes") << "fetchTeacherHomeroomClasses" << "query_teacher_homeroom_classes" << "{}";
        QTest::newRow("a teacher's homeroom classes") << "fetchTeacherHomeroomClasses(t-1)" << "query_teacher_homeroom_classes"
                                                      << R"({"p_teacher_id":"t-1"})";
        // Absent dates are left out of the request altogether, unlike the absent motif above,
        // which is sent as null.
        QTest::newRow("notifications without dates") << "fetchNotifications" << "query_notifications" << "{}";
    }
    void sendsOperationParameters() {
        QFETCH(QString, operation);
        QFETCH(QString, procedure);
        QFETCH(QString, expected);
        // upsertSchedule accepts only a text as its answer; an empty list suits the other
        // operations in this table.
        const DevJson body = procedure == QLatin1String("upsert_schedule") ? DevJson("e-1") : DevJson::array();
        m_backend->reset(withProcedure(procedure.toStdString(), {{"body", body}}));
        // One row name carries an argument and is no key of operations(), where at() would throw,
        // so it is handled before the lookup. The lambda returns a task without being a coroutine
        // itself, so what it captures by reference need not outlive the call.
        auto start = [&]() -> QCoro::Task<> {
            if (operation == QLatin1String("fetchTeacherHomeroomClasses(t-1)"))
                return discard(ApiClient::instance().fetchTeacherHomeroomClasses(session(), QStringLiteral("t-1")));
            return operations().at(operation)(session());
        };
        tavrin::test::Running<void> running(start());
        QVERIFY(running.waitDone());
        QVERIFY(!running.error());
        // The row gives just the operation's own parameters; the session's three are added to it
        // here. The whole body is then compared, so a surplus parameter fails the test as much as
        // a missing one. getMySchoolCode is not in the table because it sends none of the three.
        nlohmann::json want = nlohmann::json::parse(expected.toStdString());
        want["p_role"] = "Professeur";
        want["p_school_id"] = "s-1";
        want["p_user_id"] = "u-1";
        QCOMPARE(jsonText(sentParams(server(), procedure.toStdString())), jsonText(want));
    }

    void rpcSendsTheCallersMapUnchanged() {
        // rpc() passes on whatever JSON it gets: the bare number 5, which an operation expecting
        // rows would refuse, comes back as it is.
        m_backend->reset(withProcedure("query_x", {{"body", 5}}));
        // The user id and role contradict the session's u-1 and Professeur on purpose. They have
        // to arrive as written, and no school id may be added, so a caller of rpc() must supply
        // all the parameters its procedure needs.
        const Json params = Json::parse(R"({"p_user_id":"someone-else","z":1,"a":[true,null],"p_role":"Parent"})");
        const Json result = run(ApiClient::instance().rpc("query_x", params, session()));
        QCOMPARE(jsonText(result), QStringLiteral("5"));
        const auto requests = server().requests();
        // Checked before the index is used: entry 0 is the context step and entry 1 the procedure.
        QCOMPARE(int(requests.size()), 2);
        QCOMPARE(QString::fromStdString(requests[1].body), jsonText(params));
    }

    // With no context step before it, this single request has to carry the session's user id, role
    // and school id among its own parameters.
    void saveFcmTokenSkipsTheContextStep() {
        m_backend->reset(withProcedure("save_fcm_token", {{"body", nullptr}}));
        run(ApiClient::instance().saveFcmToken(session(), "device-token"));
        QCOMPARE(m_backend->procedures(), std::vector<std::string>{"save_fcm_token"});
        QCOMPARE(jsonText(sentParams(server(), "save_fcm_token")),
                 jsonText(nlohmann::json::parse(R"({"p_fcm_token":"device-token","p_role":"Professeur","p_school_id":"s-1","p_user_id":"u-1"})")));
        // Its failures are mapped too.
        m_backend->reset(withProcedure("save_fcm_token", {{"status", 403}, {"error", {{"code", "42501"}, {"message", "no"}}}}));
        const auto e = appFailure(ApiClient::instance().saveFcmToken(session(), "device-token"));
        QVERIFY(e);
        QCOMPARE(e->code(), QStringLiteral("FORBIDDEN"));
    }

    // ---- checks before any request ----

    void checkedOperationsRefuseAnIncompleteSession_data() {
        // Six operations check all three parts of the session themselves, which gives 6 x 3 = 18
        // rows; the two rows after the loop bring the table to 20.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("missing");
        for (const char* op : {"fetchClasses", "fetchParentStudent", "fetchParentActivities", "fetchSchoolSuspensions",
                               "fetchNotifications", "getMySchoolCode"}) {
            for (const char* missing : {"userId", "schoolId", "role"}) QTest::addRow("%s without %s", op, missing) << op << missing;
        }
        // The others rely on the context step's test of the user id alone.
        QTest::newRow("fetchDisciplineLogs without userId") << "fetchDisciplineLogs" << "userId";
        QTest::newRow("upsertSchedule without userId") << "upsertSchedule" << "userId";
    }
    void checkedOperationsRefuseAnIncompleteSession() {
        QFETCH(QString, operation);
        QFETCH(QString, missing);
        // Blanks just the part named by the row and keeps the other two, so a refusal can only be
        // due to that part.
        UserSession s = session(missing == "userId" ? "" : "u-1", missing == "role" ? "" : "Professeur",
                                missing == "schoolId" ? "" : "s-1");
        const auto e = appFailure(operations().at(operation)(s));
        QVERIFY(e);
        QCOMPARE(e->code(), QStringLiteral("SESSION_INVALID"));
        QCOMPARE(e->toString(), QStringLiteral("AppException(SESSION_INVALID): Session invalide. Veuillez vous reconnecter."));
        // Not even the context step may have been sent: the refusal has to come before any network
        // traffic.
        QVERIFY(server().requests().empty());
    }

    // The counterpart of the table above: with a user id present, an empty school and role are
    // neither refused nor left out, but sent as empty texts. Adding a full session check to
    // fetchDisciplineLogs would make this test fail.
    void uncheckedOperationsSendEmptySchoolAndRole() {
        m_backend->reset(withProcedure("query_discipline_logs", {{"body", DevJson::array()}}));
        run(ApiClient::instance().fetchDisciplineLogs(session("u-1", "", "")));
        QCOMPARE(jsonText(sentParams(server(), "query_discipline_logs")),
                 jsonText(nlohmann::json::parse(R"({"p_role":"","p_school_id":"","p_user_id":"u-1"})")));
    }

    void parentActivitiesNeedStudentAndClass_data() {
        QTest::addColumn<QString>("classId");
        QTest::addColumn<QString>("studentId");
        QTest::newRow("no class") << "" << "st-1";
        QTest::newRow("no student") << "c-1" << "";
    }
    void parentActivitiesNeedStudentAndClass() {
        QFETCH(QString, classId);
        QFETCH(QString, studentId);
        // The session is complete here, so the refusal comes from the class or student argument
        // and carries its own code, INVALID_PARAMS instead of SESSION_INVALID.
        const auto e = appFailure(discard(ApiClient::instance().fetchParentActivities(session(), classId, "2024-03-04", studentId)));
        QVERIFY(e);
        QCOMPARE(e->code(), QStringLiteral("INVALID_PARAMS"));
        QCOMPARE(e->message(), QStringLiteral("Informations élève manquantes."));
        QVERIFY(server().requests().empty());
    }

    // ---- parameters built from the caller's values ----

    void notificationBoundsInUtc() {
        m_backend->reset(withProcedure("query_notifications", {{"body", DevJson::array()}}));
        // The zone is a fixed offset of 3600 seconds, one hour ahead of UTC. Midnight on 1 March
        // therefore becomes 23:00 on 29 February, 2024 being a leap year, and the end bound moves
        // from 23:59:59.999 to 22:59:59.999 on the same day. Milliseconds are written even when
        // they are zero.
        const QDateTime start(QDate(2024, 3, 1), QTime(0, 0), QTimeZone(3600));
        const QDateTime end(QDate(2024, 3, 31), QTime(23, 59, 59, 999), QTimeZone(3600));
        run(ApiClient::instance().fetchNotifications(session(), start, end));
        const auto sent = sentParams(server(), "query_notifications");
        // The default "" turns a missing member into a plain mismatch in the comparison instead of
        // an exception.
        QCOMPARE(QString::fromStdString(sent.value("p_date_debut", "")), QStringLiteral("2024-02-29T23:00:00.000Z"));
        QCOMPARE(QString::fromStdString(sent.value("p_date_fin", "")), QStringLiteral("2024-03-31T22:59:59.999Z"));

        // sentParams() returns the first match, so without this the checks below would read the
        // earlier request, which does hold p_date_debut.
        server().clearRequests();
        // Each bound stands alone: leaving out the start drops only its own member, and the end is
        // still converted to UTC.
        run(ApiClient::instance().fetchNotifications(session(), std::nullopt, start));
        const auto onlyEnd = sentParams(server(), "query_notifications");
        QVERIFY(!onlyEnd.contains("p_date_debut"));
        QCOMPARE(QString::fromStdString(onlyEnd.value("p_date_fin", "")), QStringLiteral("2024-02-29T23:00:00.000Z"));
    }

    void insertNotificationMembers_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("expected");
        // Even an empty map sends all six notification parameters. What is missing goes out as
        // null, except the type, which falls back to "general".
        QTest::newRow("empty map") << "{}"
                                   << R"({"p_title":null,"p_body":null,"p_notification_type":"general","p_target_type":null,"p_target_classes":null,"p_target_parent_id":null})";
        // A type that is present but null is treated like a missing one and also becomes
        // "general". The other members keep their values, and the list of classes stays a list.
        QTest::newRow("null type")
            << R"({"title":"Réunion","body":"Lundi","notification_type":null,"target_type":"classes","target_classes":["c-1","c-2"]})"
            << R"({"p_title":"Réunion","p_body":"Lundi","p_notification_type":"general","p_target_type":"classes","p_target_classes":["c-1","c-2"],"p_target_parent_id":null})";
        QTest::newRow("given type") << R"({"notification_type":"urgent","target_type":"parent","target_parent_id":"p-1"})"
                                    << R"({"p_title":null,"p_body":null,"p_notification_type":"urgent","p_target_type":"parent","p_target_classes":null,"p_target_parent_id":"p-1"})";
    }
    void insertNotificationMembers() {
        QFETCH(QString, data);
        QFETCH(QString, expected);
        m_backend->reset(withProcedure("insert_notification", {{"body", nullptr}}));
        run(ApiClient::instance().insertNotification(session(), Json::parse(data.toStdString())));
        nlohmann::json want = nlohmann::json::parse(expected.toStdString());
        // The session's three parameters travel beside the six built from the map, so the complete
        // body is what gets compared.
        want["p_role"] = "Professeur";
        want["p_school_id"] = "s-1";
        want["p_user_id"] = "u-1";
        QCOMPARE(jsonText(sentParams(server(), "insert_notification")), jsonText(want));
    }

    // ---- time-outs (on the app clock, so no real wait) ----

    void studentsTimeOutAfterTenSecondsFromTheirRequest() {
        // The fake clock has to be in place before the operation starts, so that its time-out is
        // measured on it. From then on app time moves only through advance(), while network
        // traffic still takes real time.
        tavrin::test::FakeClockScope clock(tavrin::test::utc(2024, 3, 4, 8));
        // The context step takes a moment of real time; the 10 s only start once the procedure is sent.
        DevJson scenario = withProcedure("query_students_by_class", {{"never", true}});
        scenario["procedures"]["set_app_context"] = {{"body", nullptr}, {"delay_ms", 200}};
        m_backend->reset(scenario);
        tavrin::test::Running<Json> running(ApiClient::instance().fetchStudentsByClass(session(), "c-1"));
        // Shows where counting starts. If the limit ran from the beginning of the operation, these
        // 8 s would count too, and with the 9.99 s below the total of 17.99 s would already have
        // ended it.
        Clock::instance().advance(std::chrono::seconds(8));  // while the context step is under way
        // Two recorded requests mean that the procedure has been sent, so its ten seconds can be
        // measured from here.
        QVERIFY(tavrin::test::waitUntil([this] { return m_backend->procedures().size() == 2; }));
        // Stops 10 ms short of the limit. The later step of 10 ms lands on exactly 10 s, which is
        // already enough to time out.
        Clock::instance().advance(std::chrono::milliseconds(9990));
        // Runs the event loop for a moment of real time, so that a time-out firing too early could
        // be delivered; without it the check below would prove little.
        QTest::qWait(50);
        QVERIFY(!running.done());
        Clock::instance().advance(std::chrono::milliseconds(10));
        QVERIFY(running.waitDone(2000));
        QCOMPARE(tavrin::test::appExceptionCode(running), QStringLiteral("NETWORK"));
    }

    void lateStudentsAnswerIsIgnored() {
        tavrin::test::FakeClockScope clock(tavrin::test::utc(2024, 3, 4, 8));
        // The 300 ms are real time on the server's side. They leave room to see both requests and
        // move the clock 10 s on before the answer arrives.
        m_backend->reset(withProcedure("query_students_by_class", {{"body", DevJson::parse(R"([{"id":"st-1"}])")}, {"delay_ms", 300}}));
        tavrin::test::Running<Json> running(ApiClient::instance().fetchStudentsByClass(session(), "c-1"));
        QVERIFY(tavrin::test::waitUntil([this] { return m_backend->procedures().size() == 2; }));
        Clock::instance().advance(std::chrono::seconds(10));
        QVERIFY(running.waitDone(2000));
        QVERIFY(running.error());
        QTest::qWait(500);  // the answer comes now, and changes nothing
        QCOMPARE(tavrin::test::appExceptionCode(running), QStringLiteral("NETWORK"));
    }

    // The limit of ten seconds belongs to fetchStudentsByClass and not to the procedure. The same
    // procedure called through rpc() is still pending after 10 s and fails once the clock has
    // moved 10 + 20 = 30 s, so the client's own limit lies above 10 s and at 30 s at the latest.
    void studentsThroughRpcWaitAsLongAsTheClient() {
        tavrin::test::FakeClockScope clock(tavrin::test::utc(2024, 3, 4, 8));
        m_backend->reset(withProcedure("query_students_by_class", {{"never", true}}));
        tavrin::test::Running<Json> running(ApiClient::instance().rpc("query_students_by_class", Json{{"p_class_id", "c-1"}}, session()));
        QVERIFY(tavrin::test::waitUntil([this] { return m_backend->procedures().size() == 2; }));
        Clock::instance().advance(std::chrono::seconds(10));
        // Gives a wrong early time-out the chance to arrive before the task is checked as still
        // pending.
        QTest::qWait(50);
        QVERIFY(!running.done());
        Clock::instance().advance(std::chrono::seconds(20));
        QVERIFY(running.waitDone(2000));
        QCOMPARE(tavrin::test::appExceptionCode(running), QStringLiteral("NETWORK"));
    }

    // Several operations at once: each sends its own context step just before its procedure.
    void parallelOperations() {
        // The classes answer 100 ms late, so the two operations overlap and the second can finish
        // before the first.
        DevJson scenario = withProcedure("query_classes", {{"body", DevJson::array()}, {"delay_ms", 100}});
        scenario["procedures"]["query_subjects"] = {{"body", DevJson::array()}};
        m_backend->reset(scenario);
        // Both operations are started before either is waited for; waiting for the first one here
        // would turn the test into two separate calls.
        tavrin::test::Running<Json> a(ApiClient::instance().fetchClasses(session()));
        tavrin::test::Running<Json> b(ApiClient::instance().fetchSubjects(session()));
        QVERIFY(a.waitDone());
        QVERIFY(b.waitDone());
        QVERIFY(!a.error());
        QVERIFY(!b.error());
        const auto sent = m_backend->procedures();
        // Two operations with two requests each make four, two of them context steps. How the two
        // operations interleave depends on timing, so the test counts the requests and does not
        // fix their positions.
        QCOMPARE(std::count(sent.begin(), sent.end(), std::string("set_app_context")), 2);
        QCOMPARE(int(sent.size()), 4);
    }
};

// The guiless main creates a QCoreApplication, which provides the event loop that the network
// replies and waits need, without a display.
QTEST_GUILESS_MAIN(TestApiClient)
#include "tst_api_client.moc"
