// The local stand-in backend: replies chosen from a scenario, and the demo scenario that the demo run uses.
#include "devbackend/local_backend.h"
#include "platform/backend_client.h"

#include <QElapsedTimer>
#include <QSet>
#include <QTest>
#include <fstream>

using namespace tavrin;
using tavrin::dev::DevJson;
using tavrin::test::failure;
using tavrin::test::run;

namespace {

QString js(const Json& j) { return QString::fromStdString(j.dump()); }

DevJson demoScenario() {
    const QByteArray root = qgetenv("TAVRIN_TEST_SOURCE_DIR");
    std::ifstream in(root.toStdString() + "/devbackend/scenarios/demo.json");
    return DevJson::parse(in);
}

}  // namespace

class TestDevBackend : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<tavrin::test::LocalBackend> m_backend;
    tavrin::dev::DevBackend& server() { return m_backend->server; }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(!qgetenv("TAVRIN_TEST_SOURCE_DIR").isEmpty());
        m_backend = std::make_unique<tavrin::test::LocalBackend>();
    }
    void cleanupTestCase() { m_backend.reset(); }

    void choosesRepliesByParameters() {
        m_backend->reset(DevJson::parse(R"({"procedures": {"query_students_by_class": {
            "replies": [{"match": {"p_class_id": "c-1", "p_role": "Professeur"}, "body": [{"id": "st-1"}]},
                        {"match": {"p_class_id": "c-2"}, "status": 403, "error": {"code": "42501", "message": "non"}}],
            "default": {"body": []}}}})"));
        auto& client = BackendClient::instance();
        QCOMPARE(js(run(client.rpc("query_students_by_class", Json{{"p_class_id", "c-1"}, {"p_role", "Professeur"}}))),
                 QStringLiteral(R"([{"id":"st-1"}])"));
        QCOMPARE(js(run(client.rpc("query_students_by_class", Json{{"p_class_id", "c-1"}, {"p_role", "Parent"}}))),
                 QStringLiteral("[]"));
        const auto refused = failure<BackendError>(client.rpc("query_students_by_class", Json{{"p_class_id", "c-2"}}));
        QVERIFY(refused);
        QCOMPARE(refused->code(), QStringLiteral("42501"));
        const auto unknown = failure<BackendError>(client.rpc("no_such_procedure"));
        QVERIFY(unknown);
        QCOMPARE(unknown->code(), QStringLiteral("PGRST202"));
        QCOMPARE(server().procedures(),
                 (std::vector<std::string>{"query_students_by_class", "query_students_by_class", "query_students_by_class",
                                           "no_such_procedure"}));
    }

    void fillsTemplatesAndServesSignedFiles() {
        m_backend->reset(DevJson::parse(R"({"procedures": {"get_bulletin_signed_upload_url": {"body": {
            "signed_url": "{{base_url}}/storage/v1/object/upload/sign/bulletins/{{param.p_storage_path}}?token=t-{{param.p_storage_path}}",
            "token": "t-{{param.p_storage_path}}"}}}})"));
        const Json signedUrl = run(BackendClient::instance().rpc("get_bulletin_signed_upload_url", Json{{"p_storage_path", "c1/EL001.pdf"}}));
        QCOMPARE(QString::fromStdString(signedUrl["signed_url"].get<std::string>()),
                 m_backend->url() + "/storage/v1/object/upload/sign/bulletins/c1/EL001.pdf?token=t-c1/EL001.pdf");
        HttpRequest put;
        put.method = "PUT";
        put.url = QUrl(QString::fromStdString(signedUrl["signed_url"].get<std::string>()));
        put.headers = {{"Content-Type", "image/png"}, {"Authorization", "Bearer t"}, {"x-upsert", "true"}};
        put.body = QByteArray("\x89PNG\r\n\x1a\n\0\x01", 10);
        QCOMPARE(run(BackendClient::instance().send(put)).status, 200);
        HttpRequest get;
        get.url = QUrl(m_backend->url() + "/storage/v1/object/public/bulletins/c1/EL001.pdf");
        const HttpResult back = run(BackendClient::instance().send(get));
        QCOMPARE(back.status, 200);
        QCOMPARE(back.body, put.body);
        get.url = QUrl(m_backend->url() + "/storage/v1/object/public/bulletins/absent.pdf");
        QCOMPARE(run(BackendClient::instance().send(get)).status, 404);
        // Every request is recorded with its headers, in order.
        const auto requests = server().requests();
        QCOMPARE(int(requests.size()), 4);
        QCOMPARE(QString::fromStdString(requests[1].header("x-upsert")), QStringLiteral("true"));
        for (size_t i = 1; i < requests.size(); ++i) QVERIFY(requests[i].atMs >= requests[i - 1].atMs);
    }

    void delaysAReply() {
        m_backend->reset(DevJson::parse(R"({"procedures": {"slow": {"body": 1, "delay_ms": 150}}})"));
        QElapsedTimer t;
        t.start();
        QCOMPARE(js(run(BackendClient::instance().rpc("slow"))), QStringLiteral("1"));
        QVERIFY(t.elapsed() >= 150);
    }

    // ---- the demo scenario ----

    void demoSchoolAndAccounts() {
        const DevJson demo = demoScenario();
        m_backend->reset(demo);
        auto& client = BackendClient::instance();
        const Json school = run(client.rpc("get_school_by_code", Json{{"p_code", "DEMO01"}}));
        QCOMPARE(int(school.size()), 1);
        const std::string schoolId = school[0]["school_id"].get<std::string>();
        QVERIFY(school[0]["school_name"].is_string());
        QCOMPARE(js(run(client.rpc("get_school_by_code", Json{{"p_code", "NOPE"}}))), QStringLiteral("[]"));

        // Each sign-in reply of the scenario works through the sign-in function, for the demo school.
        QSet<QString> roles;
        int blocked = 0;
        for (const DevJson& reply : demo["functions"]["login"]["replies"]) {
            const DevJson& match = reply["match"];
            QCOMPARE(match["p_school_id"].get<std::string>(), schoolId);
            const HttpResult r = run(client.postJson(
                "/functions/v1/login", Json{{"p_school_id", schoolId}, {"p_matricule", match["p_matricule"]}, {"p_password", match["p_password"]}}));
            const Json row = Json::parse(r.body.toStdString())[0];
            if (row["is_blocked"] == true) {
                ++blocked;
                continue;
            }
            QCOMPARE(row["user_school_id"].get<std::string>(), schoolId);
            QVERIFY(row["user_id"].is_string() && row["user_full_name"].is_string());
            roles.insert(QString::fromStdString(row["user_role"].get<std::string>()));
            // A wrong password gives no user.
            const HttpResult wrong = run(client.postJson(
                "/functions/v1/login", Json{{"p_school_id", schoolId}, {"p_matricule", match["p_matricule"]}, {"p_password", "wrong"}}));
            QVERIFY(!Json::parse(wrong.body.toStdString(), nullptr, false).contains("user_id"));
        }
        QCOMPARE(roles, (QSet<QString>{"Parent", "Professeur", "Surveillant", "Directeur_Discipline", "Secretaire_Prefet", "Caissier"}));
        QCOMPARE(blocked, 1);
    }

    void demoTeacherWeek() {
        m_backend->reset(demoScenario());
        auto& client = BackendClient::instance();
        const Json week = run(client.rpc("query_my_schedules", Json{{"p_role", "Professeur"}}));
        QSet<int> days;
        for (const Json& lesson : week) {
            for (const char* key : {"id", "start_time", "end_time", "class_id", "class_name", "subject_id", "subject_name"}) {
                QVERIFY2(lesson[key].is_string(), key);
            }
            QVERIFY(lesson["day_of_week"].is_number_integer());
            days.insert(lesson["day_of_week"].get<int>());
        }
        QCOMPARE(days, (QSet<int>{1, 2, 3, 4, 5, 6}));
        QCOMPARE(js(run(client.rpc("get_school_type"))), QStringLiteral(R"({"school_type":"primaire"})"));
        QCOMPARE(js(run(client.rpc("set_app_context", Json{{"p_user_id", "u"}}))), QStringLiteral("null"));
        QCOMPARE(js(run(client.rpc("save_fcm_token", Json{{"p_fcm_token", "t"}}))), QStringLiteral("null"));
    }
};

QTEST_GUILESS_MAIN(TestDevBackend)
#include "tst_dev_backend.moc"
