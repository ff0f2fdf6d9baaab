// The local stand-in backend: replies chosen from a scenario, and the demo scenario that the demo run uses.
#include "devbackend/local_backend.h"
#include "platform/backend_client.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <stdexcept>

using namespace tavrin;
using tavrin::dev::DevJson;
using tavrin::test::failure;
using tavrin::test::jsonText;
using tavrin::test::run;
using tavrin::test::Running;
using tavrin::test::settle;
using tavrin::test::waitUntil;

using tavrin::test::demoScenario;

namespace {

// Turns a QDate into the calendar type that setToday() takes. year_month_day does not check its
// parts, so the date passed in must be valid.
std::chrono::year_month_day day(const QDate& d) {
    return std::chrono::year_month_day{std::chrono::year{d.year()}, std::chrono::month{unsigned(d.month())},
                                       std::chrono::day{unsigned(d.day())}};
}

// Creates the parent folders first, so writing "base.d/sub/01-deep.json" also makes base.d and
// sub. The function returns void because QVERIFY leaves it with a plain return. The file is
// flushed and closed when f goes out of scope, before the caller reads it back.
void writeFile(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// The body of the reply of `procedure` for these parameters, as compact JSON.
QString answer(const char* procedure, const Json& params) {
    // run() waits for the reply and rethrows a failure, so this helper suits calls that are
    // expected to succeed. Refusals are checked with failure() instead.
    return jsonText(run(BackendClient::instance().rpc(procedure, params)));
}

}  // namespace

// All the tests share one running server, started in initTestCase. A test gives it its own
// scenario, mostly through reset(), which also empties the recorded requests, so counts of
// requests start from zero there. The day given to setToday() outlives a reset(), so a test that
// expects certain dates has to set the day itself.
class TestDevBackend : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<tavrin::test::LocalBackend> m_backend;
    tavrin::dev::DevBackend& server() { return m_backend->server; }

private Q_SLOTS:
    void initTestCase() {
        // demoScenario() builds its path from this variable. A failure in initTestCase keeps the
        // test functions from running, which is clearer than a read error in each demo test.
        QVERIFY(!qgetenv("TAVRIN_TEST_SOURCE_DIR").isEmpty());
        m_backend = std::make_unique<tavrin::test::LocalBackend>();
    }
    void cleanupTestCase() { m_backend.reset(); }

    void choosesRepliesByParameters() {
        // A reply is chosen only when every parameter named in its "match" agrees. With c-1 and
        // Professeur the first one applies. With c-1 and Parent the role differs, so the call
        // falls through to the default, an empty list.
        m_backend->reset(DevJson::parse(R"({"procedures": {"query_students_by_class": {
            "replies": [{"match": {"p_class_id": "c-1", "p_role": "Professeur"}, "body": [{"id": "st-1"}]},
                        {"match": {"p_class_id": "c-2"}, "status": 403, "error": {"code": "42501", "message": "non"}}],
            "default": {"body": []}}}})"));
        auto& client = BackendClient::instance();
        QCOMPARE(jsonText(run(client.rpc("query_students_by_class", Json{{"p_class_id", "c-1"}, {"p_role", "Professeur"}}))),
                 QStringLiteral(R"([{"id":"st-1"}])"));
        QCOMPARE(jsonText(run(client.rpc("query_students_by_class", Json{{"p_class_id", "c-1"}, {"p_role", "Parent"}}))),
                 QStringLiteral("[]"));
        // The 403 reply reaches the caller as a BackendError whose code is the one written in the
        // scenario's "error" object.
        const auto refused = failure<BackendError>(client.rpc("query_students_by_class", Json{{"p_class_id", "c-2"}}));
        QVERIFY(refused);
        QCOMPARE(refused->code(), QStringLiteral("42501"));
        // A procedure the scenario does not know is answered with PostgREST's code for a function
        // that was not found, so the client meets the same error as with a real backend.
        const auto unknown = failure<BackendError>(client.rpc("no_such_procedure"));
        QVERIFY(unknown);
        QCOMPARE(unknown->code(), QStringLiteral("PGRST202"));
        // Calls are recorded whether they succeed or not: the refused one and the unknown one are
        // in the list too, in the order they were made.
        QCOMPARE(server().procedures(),
                 (std::vector<std::string>{"query_students_by_class", "query_students_by_class", "query_students_by_class",
                                           "no_such_procedure"}));
    }

    void fillsTemplatesAndServesSignedFiles() {
        // {{base_url}} stands for the address of the running server, whose port is not known
        // beforehand, and {{param.NAME}} for the text of a parameter of the call. The same
        // placeholder may occur more than once in a text, as p_storage_path does in the URL.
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
        // The length is given because the bytes contain a zero. Without it QByteArray would stop
        // there, and the test would no longer show that binary content survives the round trip.
        put.body = QByteArray("\x89PNG\r\n\x1a\n\0\x01", 10);
        QCOMPARE(run(BackendClient::instance().send(put)).status, 200);
        HttpRequest get;
        // The upload went to the signed address, and the file is read back from the public one.
        // What links them is the bucket and path after the prefix, bulletins/c1/EL001.pdf.
        get.url = QUrl(m_backend->url() + "/storage/v1/object/public/bulletins/c1/EL001.pdf");
        const HttpResult back = run(BackendClient::instance().send(get));
        QCOMPARE(back.status, 200);
        QCOMPARE(back.body, put.body);
        get.url = QUrl(m_backend->url() + "/storage/v1/object/public/bulletins/absent.pdf");
        // A missing file comes back from send() as a result with status 404, not as an exception,
        // so the status can be compared directly.
        QCOMPARE(run(BackendClient::instance().send(get)).status, 404);
        // Every request is recorded with its headers, in order.
        const auto requests = server().requests();
        // One procedure call, one PUT and two GETs make four. Index 1 is therefore the PUT, whose
        // x-upsert header is checked next.
        QCOMPARE(int(requests.size()), 4);
        QCOMPARE(QString::fromStdString(requests[1].header("x-upsert")), QStringLiteral("true"));
        // Starts at 1 so that there is a previous request to compare with. Equal times are
        // accepted, since two requests may fall in the same millisecond.
        for (size_t i = 1; i < requests.size(); ++i) QVERIFY(requests[i].atMs >= requests[i - 1].atMs);
    }

    void delaysAReply() {
        m_backend->reset(DevJson::parse(R"({"procedures": {"slow": {"body": 1, "delay_ms": 150}}})"));
        QElapsedTimer t;
        t.start();
        QCOMPARE(jsonText(run(BackendClient::instance().rpc("slow"))), QStringLiteral("1"));
        // Only the lower bound is checked. How much longer than 150 ms the call takes depends on
        // the load of the machine.
        QVERIFY(t.elapsed() >= 150);
    }

    // A held reply goes as written once released; a reply that never comes goes as an empty 503 then.
    void releasesHeldReplies() {
        m_backend->reset(DevJson::parse(R"({"procedures": {"held": {"body": [1], "hold": true},
                                                          "lost": {"body": [2], "never": true}}})"));
        Running<Json> held(BackendClient::instance().rpc("held"));
        Running<Json> lost(BackendClient::instance().rpc("lost"));
        // Both requests must have reached the server before the next checks. Otherwise "not done"
        // would hold merely because nothing had arrived, and the release could come before there
        // was anything to release.
        QVERIFY(waitUntil([&] { return m_backend->procedures().size() == 2; }));
        settle();
        QVERIFY(!held.done() && !lost.done());
        // One release lets go of both kinds: "held" then gets its written body, and "lost" an
        // empty 503, which the client reports as an error.
        server().releaseWaiting();
        QVERIFY(held.waitDone() && lost.waitDone());
        QCOMPARE(jsonText(held.value()), QStringLiteral("[1]"));
        QVERIFY(lost.error());
        // A later held reply waits for the next release.
        Running<Json> again(BackendClient::instance().rpc("held"));
        // The list has grown since the reset, so this call is the third entry.
        QVERIFY(waitUntil([&] { return m_backend->procedures().size() == 3; }));
        settle();
        // The earlier release does not carry over: "held" waits again although it was let go once.
        QVERIFY(!again.done());
        server().releaseWaiting();
        QVERIFY(again.waitDone());
        QCOMPARE(jsonText(again.value()), QStringLiteral("[1]"));
    }

    // ---- the demo scenario ----

    // ---- days relative to the start ----

    void fillsDaysRelativeToToday_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The fixed start day for most rows. 2026 is not a leap year, so two days before 2 March
        // is 28 February.
        const QDate march2(2026, 3, 2);
        QTest::newRow("today") << march2 << "{{today}}" << "2026-03-02";
        QTest::newRow("plus") << march2 << "{{today+3}}" << "2026-03-05";
        QTest::newRow("minus") << march2 << "{{today-1}}" << "2026-03-01";
        QTest::newRow("minus across a month end") << march2 << "{{today-2}}" << "2026-02-28";
        QTest::newRow("plus across a month end") << QDate(2026, 1, 31) << "{{today+1}}" << "2026-02-01";
        // 2028 is a leap year, so the day after 28 February is the 29th and not 1 March.
        QTest::newRow("leap day") << QDate(2028, 2, 28) << "{{today+1}}" << "2028-02-29";
        QTest::newRow("across a year end") << QDate(2026, 1, 1) << "{{today-1}}" << "2025-12-31";
        // No 29 February lies between the two dates, so 365 days lead to the same day of the next
        // year.
        QTest::newRow("far") << march2 << "{{today+365}}" << "2027-03-02";
        QTest::newRow("inside a longer text") << march2 << "{{today}}T08:30:00Z" << "2026-03-02T08:30:00Z";
        QTest::newRow("twice") << march2 << "du {{today-7}} au {{today}}" << "du 2026-02-23 au 2026-03-02";
        // From here on, most rows hold text that only resembles a day placeholder. It must stay
        // exactly as written: no error, no partly replaced text.
        QTest::newRow("unknown kept") << march2 << "{{tomorrow}} {{todayx}}" << "{{tomorrow}} {{todayx}}";
        QTest::newRow("no number kept") << march2 << "{{today+}} {{today-x}}" << "{{today+}} {{today-x}}";
        QTest::newRow("spaces kept") << march2 << "{{today + 1}}" << "{{today + 1}}";
        // The number of days has a limit on its digits. With six of them the text is not taken as
        // a placeholder at all.
        QTest::newRow("six digits kept") << march2 << "{{today+100000}}" << "{{today+100000}}";
        QTest::newRow("unclosed kept") << march2 << "{{today" << "{{today";
        // An unknown placeholder before it and an unclosed one after it must not keep {{today}}
        // between them from being filled.
        QTest::newRow("beside a kept one") << march2 << "{{x}}{{today}}{{" << "{{x}}2026-03-02{{";
    }
    void fillsDaysRelativeToToday() {
        QFETCH(QDate, today);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const std::string t = text.toStdString();
        // Set before the scenario is loaded, so the day has to survive the loading.
        // newTodayFillsTheScenarioAgain covers the other order.
        server().setToday(day(today));
        // The same text as a match value, a reply text and a key; the parameter's own text is left alone.
        m_backend->reset(DevJson{{"procedures",
                                  {{"echo",
                                    {{"replies", DevJson::array({{{"match", {{"p_day", t}}},
                                                                  {"body", {{"text", t}, {"keys", {{t, true}}},
                                                                            {"param", "{{param.p_x}}"}}}}})},
                                     {"default", {{"body", "no match"}}}}}}}});
        // The parameter itself contains placeholders. Its text is put into the reply for
        // {{param.p_x}} and must not be expanded a second time, or what a caller sends would
        // change on the way back.
        const std::string param = "{{param.p_x}} {{today}}";
        // The call sends the expected date as p_day, so the reply is chosen only if the text under
        // "match" was filled too.
        const Json reply = run(BackendClient::instance().rpc("echo", Json{{"p_day", expected.toStdString()}, {"p_x", param}}));
        // When the match fails, the default body is the plain text "no match". This check then
        // stops with that text instead of failing on a missing key below.
        QVERIFY2(reply.is_object(), reply.dump().c_str());
        QCOMPARE(QString::fromStdString(reply["text"].get<std::string>()), expected);
        QVERIFY(reply["keys"].contains(expected.toStdString()));
        QCOMPARE(reply["param"].get<std::string>(), param);
    }

    void newTodayFillsTheScenarioAgain() {
        server().setToday(day(QDate(2026, 3, 2)));
        m_backend->reset(DevJson::parse(R"({"procedures": {"day": {"body": "{{today+1}}"}},
            "tables": {"lessons": [{"id": "l1", "day": "{{today}}"}, {"id": "l2", "day": "{{today+1}}"}]}})"));
        QCOMPARE(answer("day", Json::object()), QStringLiteral(R"("2026-03-03")"));
        server().setToday(day(QDate(2026, 12, 31)));
        // No scenario was loaded in between, so the new day must be applied to the placeholders as
        // first written, not to the dates already filled in: 31 December 2026 plus one day is
        // 2027-01-01.
        QCOMPARE(answer("day", Json::object()), QStringLiteral(R"("2027-01-01")"));
        // Table filters compare with the filled rows.
        HttpRequest get;
        // With today at 2026-12-31, l1 holds that date and l2 holds 2027-01-01, so the filter
        // leaves l2 only. select=id then drops the day from the row.
        get.url = QUrl(m_backend->url() + "/rest/v1/lessons?select=id&day=eq.2027-01-01");
        QCOMPARE(QString::fromUtf8(run(BackendClient::instance().send(get)).body), QStringLiteral(R"([{"id":"l2"}])"));
        // A stand-in made today fills with the device's own date.
        tavrin::dev::DevBackend fresh;
        // The new server has been given neither a day nor a scenario and has not been started, so
        // today() shows its initial value.
        QCOMPARE(QString::fromStdString(tavrin::dev::DevBackend::fillDays("{{today}}", fresh.today())),
                 QDate::currentDate().toString(Qt::ISODate));
    }

    // ---- scenario fragments ----

    void mergesFragmentsInFileNameOrder() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // "p" has a reply list and a default, while "bare" is written in the short form, where the
        // body itself is the default. The fragments below add to both.
        writeFile(dir.filePath("base.json"), R"({
            "procedures": {"p": {"replies": [{"match": {"a": 1}, "body": "base-1"}], "default": {"body": "base-default"}},
                           "bare": {"body": "base-bare"}},
            "tables": {"schools": [{"id": "s1"}]}})");
        // Written first, read second: "20-" sorts after "10-".
        writeFile(dir.filePath("base.d/20-b.json"), R"({
            "procedures": {"p": {"replies": [{"match": {"a": 1}, "body": "b-1"}, {"match": {"a": 2}, "body": "b-2"},
                                             {"match": {"a": 3}, "body": "b-3"}]},
                           "bare": {"replies": [{"body": "b-any"}]}},
            "tables": {"schools": [{"id": "s3"}]}})");
        // Offers a second reply for a = 2, which 20-b.json also has, so the answer shows which
        // fragment was read first.
        writeFile(dir.filePath("base.d/10-a.json"), R"({
            "procedures": {"p": {"replies": [{"match": {"a": 2}, "body": "a-2"}]}, "only_a": {"body": "a"}},
            "tables": {"schools": [{"id": "s2"}]}})");
        // Not read: a hidden file, another extension, a subfolder.
        writeFile(dir.filePath("base.d/.05-hidden.json"), R"({"procedures": {"p": {"default": {"body": "hidden"}}}})");
        // Its name would sort before "10-a.json" and its content is not JSON, so reading it would
        // make the load fail.
        writeFile(dir.filePath("base.d/07-notes.txt"), "not a scenario");
        // Like the hidden file, it gives "p" another default. Merging refuses a second default, so
        // the load would throw if either of them were read.
        writeFile(dir.filePath("base.d/sub/01-deep.json"), R"({"procedures": {"p": {"default": {"body": "deep"}}}})");

        // This replaces the scenario without going through reset(), so the recorded requests are
        // cleared separately.
        server().loadScenarioFile(dir.filePath("base.json").toStdString());
        server().clearRequests();
        // The merged list for "p" is base-1, a-2, b-1, b-2, b-3, and the first match wins. Thus a
        // = 1 never gets to b-1 nor a = 2 to b-2, a = 3 finds b-3, and a = 9 matches none and
        // takes the default.
        QCOMPARE(answer("p", Json{{"a", 1}}), QStringLiteral(R"("base-1")"));  // the first file's reply wins
        QCOMPARE(answer("p", Json{{"a", 2}}), QStringLiteral(R"("a-2")"));     // 10-a before 20-b
        QCOMPARE(answer("p", Json{{"a", 3}}), QStringLiteral(R"("b-3")"));
        QCOMPARE(answer("p", Json{{"a", 9}}), QStringLiteral(R"("base-default")"));
        // The added reply has no "match", so it fits any call, and replies are tried before the
        // default that base.json gives.
        QCOMPARE(answer("bare", Json::object()), QStringLiteral(R"("b-any")"));  // a reply before any default
        QCOMPARE(answer("only_a", Json::object()), QStringLiteral(R"("a")"));
        HttpRequest get;
        get.url = QUrl(m_backend->url() + "/rest/v1/schools?select=id");
        // Table rows are not replaced but added one file after the other, so they come out in the
        // order the files were read.
        QCOMPARE(QString::fromUtf8(run(BackendClient::instance().send(get)).body),
                 QStringLiteral(R"([{"id":"s1"},{"id":"s2"},{"id":"s3"}])"));
        // Without a folder beside it, a file is read alone.
        writeFile(dir.filePath("alone.json"), R"({"procedures": {"p": {"body": "alone"}}})");
        // readScenarioFile only reads and merges. It is static, so the running server keeps the
        // scenario it has.
        QCOMPARE(jsonText(tavrin::dev::DevBackend::readScenarioFile(dir.filePath("alone.json").toStdString())),
                 QStringLiteral(R"({"procedures":{"p":{"body":"alone"}}})"));
    }

    void refusesConflictingFragments_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("fragment");
        QTest::addColumn<QString>("message");
        // A bare body counts as the default reply, so it clashes with a "default" written out in
        // the fragment. The message names both files, which lets the author of a scenario find the
        // two places.
        QTest::newRow("two defaults") << R"({"procedures": {"p": {"body": 1}}})" << R"({"procedures": {"p": {"default": {"body": 2}}}})"
                                      << "20-x.json: procedures p already has a default reply, from base.json";
        // A status without a body is a default reply as well, and an empty "replies" list in the
        // base does not prevent the clash.
        QTest::newRow("two bare replies") << R"({"functions": {"login": {"replies": [], "default": {"status": 401}}}})"
                                          << R"({"functions": {"login": {"status": 200}}})"
                                          << "functions login already has a default reply, from base.json";
        QTest::newRow("same stored file") << R"({"storage": {"files": {"b/1.pdf": {"text": "x"}}}})"
                                          << R"({"storage": {"files": {"b/1.pdf": {"text": "y"}}}})"
                                          << "the stored file b/1.pdf is already given by base.json";
        // A table is either rows to be filtered or written replies. The two forms cannot be
        // merged, so mixing them is refused.
        QTest::newRow("rows and replies") << R"({"tables": {"schools": [{"id": "s"}]}})"
                                          << R"({"tables": {"schools": {"body": []}}})" << "table schools is given as rows";
        // The section is "procedures". A misspelt name is reported, since ignoring it would
        // silently drop all its replies.
        QTest::newRow("unknown section") << "{}" << R"({"procedure": {}})" << "20-x.json: unknown section \"procedure\"";
        QTest::newRow("not an object") << "{}" << "[]" << "20-x.json: a scenario is a JSON object";
        QTest::newRow("replies not a list") << "{}" << R"({"procedures": {"p": {"replies": {}}}})" << "\"replies\" must be a list";
    }
    void refusesConflictingFragments() {
        QFETCH(QString, base);
        QFETCH(QString, fragment);
        QFETCH(QString, message);
        try {
            // The documents are passed with their names, and the order of the list is the order of
            // merging. The names serve the messages here, as no file is read.
            tavrin::dev::DevBackend::mergeScenarios({{"base.json", DevJson::parse(base.toStdString())},
                                                     {"20-x.json", DevJson::parse(fragment.toStdString())}});
            // QFAIL records the failure and returns. It throws nothing, so the catch below cannot
            // mistake it for the expected error.
            QFAIL("merged");
        } catch (const std::runtime_error& e) {
            // Some rows give only part of the message, hence contains(). The full text is printed
            // when the check fails.
            QVERIFY2(QString::fromUtf8(e.what()).contains(message), e.what());
        }
    }

    void namesTheFragmentThatDoesNotParse() {
        QTemporaryDir dir;
        writeFile(dir.filePath("s.json"), "{}");
        // The text breaks off after the key. The error must name this fragment, not s.json, which
        // is the file that was asked for.
        writeFile(dir.filePath("s.d/30-broken.json"), R"({"procedures": )");
        try {
            tavrin::dev::DevBackend::readScenarioFile(dir.filePath("s.json").toStdString());
            QFAIL("read");
        } catch (const std::runtime_error& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains("30-broken.json"), e.what());
        }
    }

    // ---- the demo scenario ----

    // Every account the README lists signs in to its school, and the school's type reads the same through
    // the procedure and the table.
    void demoAccounts_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("matricule");
        QTest::addColumn<QString>("password");
        // An empty role marks the blocked account. Its row is checked for is_blocked only, not for
        // a role.
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("schoolType");
        QTest::newRow("DEMO01 teacher") << "DEMO01" << "PROF001" << "Demo-Prof-1" << "Professeur" << "primaire";
        QTest::newRow("DEMO01 parent") << "DEMO01" << "PAR001" << "Demo-Parent-1" << "Parent" << "primaire";
        QTest::newRow("DEMO01 supervisor") << "DEMO01" << "SURV001" << "Demo-Surv-1" << "Surveillant" << "primaire";
        QTest::newRow("DEMO01 director") << "DEMO01" << "DIR001" << "Demo-Dir-1" << "Directeur_Discipline" << "primaire";
        QTest::newRow("DEMO01 secretary") << "DEMO01" << "SEC001" << "Demo-Sec-1" << "Secretaire_Prefet" << "primaire";
        QTest::newRow("DEMO01 cashier") << "DEMO01" << "CAIS001" << "Demo-Cais-1" << "Caissier" << "primaire";
        QTest::newRow("DEMO01 blocked") << "DEMO01" << "BLOQ001" << "Demo-Bloque-1" << "" << "primaire";
        QTest::newRow("DEMO02 secretary") << "DEMO02" << "SEC002" << "Demo-Sec-2" << "Secretaire_Prefet" << "secondaire";
        QTest::newRow("DEMO02 teacher") << "DEMO02" << "PROF002" << "Demo-Prof-2" << "Professeur" << "secondaire";
    }
    void demoAccounts() {
        QFETCH(QString, code);
        QFETCH(QString, matricule);
        QFETCH(QString, password);
        QFETCH(QString, role);
        QFETCH(QString, schoolType);
        m_backend->reset(demoScenario());
        auto& client = BackendClient::instance();
        const Json school = run(client.rpc("get_school_by_code", Json{{"p_code", code.toStdString()}}));
        // A school code leads to exactly one row, and its id is what the sign-in and the later
        // calls use.
        QCOMPARE(int(school.size()), 1);
        const std::string schoolId = school[0]["school_id"].get<std::string>();
        QVERIFY(school[0]["school_name"].is_string());

        // Gives the parsed body of a sign-in. Parsing runs without exceptions: a body that is not
        // JSON gives a discarded value, which is not an array, so it reads as "no user" in the
        // checks below.
        auto signIn = [&](const QString& pass) {
            const HttpResult r = run(client.postJson("/functions/v1/login", Json{{"p_school_id", schoolId},
                                                                              {"p_matricule", matricule.toStdString()},
                                                                              {"p_password", pass.toStdString()}}));
            return Json::parse(r.body.toStdString(), nullptr, false);
        };
        const Json rows = signIn(password);
        // A successful sign-in is a list with a single user row. Anything else is printed whole,
        // which shows the refusal or the unparsed reply.
        QVERIFY2(rows.is_array() && rows.size() == 1, rows.dump().c_str());
        const Json& row = rows[0];
        QCOMPARE(row["user_school_id"].get<std::string>(), schoolId);
        QVERIFY(row["user_id"].is_string() && row["user_full_name"].is_string());
        if (role.isEmpty()) {
            // The password of a blocked account is still accepted and its row is returned. The
            // flag in the row is what tells the app that the user is blocked.
            QVERIFY(row["is_blocked"] == true);
        } else {
            QVERIFY(row["is_blocked"] == false);
            QCOMPARE(QString::fromStdString(row["user_role"].get<std::string>()), role);
        }
        // A wrong password, or the right one at the other school, gives no user.
        QVERIFY(!signIn(QStringLiteral("wrong")).is_array());
        // Fetches the school that is not the one under test, so that its real id can be used
        // rather than an invented one.
        const Json other = run(client.rpc("get_school_by_code", Json{{"p_code", code == "DEMO01" ? "DEMO02" : "DEMO01"}}));
        // Matricule and password are right and only the school differs. The 401 shows that an
        // account belongs to one school.
        const HttpResult elsewhere = run(client.postJson(
            "/functions/v1/login", Json{{"p_school_id", other[0]["school_id"]}, {"p_matricule", matricule.toStdString()},
                                        {"p_password", password.toStdString()}}));
        QCOMPARE(elsewhere.status, 401);

        // Written without blanks, because it is compared with compact JSON text and, below, with
        // the raw body of the table reply.
        const QString type = QStringLiteral(R"({"school_type":"%1"})").arg(schoolType);
        QCOMPARE(answer("get_school_type", Json{{"p_school_id", schoolId}, {"p_user_id", row["user_id"]}}), type);
        HttpRequest get;
        get.url = QUrl(m_backend->url() + "/rest/v1/schools?select=school_type&id=eq." + QString::fromStdString(schoolId) +
                       "&limit=1");
        // The table gives a list of rows even for a single one, so the same object is expected
        // inside brackets.
        QCOMPARE(QString::fromUtf8(run(client.send(get)).body), "[" + type + "]");
    }

    void demoUnknownSchool() {
        m_backend->reset(demoScenario());
        // An unknown code is not an error: the procedure succeeds with an empty list.
        QCOMPARE(answer("get_school_by_code", Json{{"p_code", "NOPE"}}), QStringLiteral("[]"));
    }

    // Every student row of both schools carries the keys the screens read.
    void demoStudentRows_data() {
        QTest::addColumn<QString>("schoolId");
        QTest::newRow("DEMO01") << "5c2e9f0a-0d6b-4e43-9a59-000000000001";
        QTest::newRow("DEMO02") << "5c2e9f0a-0d6b-4e43-9a59-000000000002";
    }
    void demoStudentRows() {
        QFETCH(QString, schoolId);
        m_backend->reset(demoScenario());
        auto& client = BackendClient::instance();
        const Json classes = run(client.rpc("query_classes", Json{{"p_school_id", schoolId.toStdString()}}));
        // Without this check an empty list of classes would let the loop below pass without
        // testing anything. The check for students in each class has the same purpose.
        QVERIFY(classes.size() >= 2);
        int students = 0;
        QSet<QString> matricules;
        for (const Json& c : classes) {
            const Json rows = run(client.rpc("query_students_by_class", Json{{"p_class_id", c["id"]}, {"p_school_id", schoolId.toStdString()}}));
            QVERIFY(!rows.empty());
            for (const Json& st : rows) {
                for (const char* key : {"id", "name", "full_name", "matricule", "class_id", "adresse", "telephone_parent", "parent_id"}) {
                    // The key must be there, be a text and not be empty. The name of the key is
                    // the failure message, so the output tells which one is wrong.
                    QVERIFY2(st.contains(key) && st[key].is_string() && !st[key].get<std::string>().empty(), key);
                }
                QVERIFY(st["class_id"] == c["id"]);
                matricules.insert(QString::fromStdString(st["matricule"].get<std::string>()));
                ++students;
            }
        }
        // A set drops duplicates, so the two numbers agree only when no matricule occurs twice
        // among all the classes of the school.
        QCOMPARE(matricules.size(), students);
    }

    void demoTeacherWeek() {
        m_backend->reset(demoScenario());
        auto& client = BackendClient::instance();
        const Json week = run(client.rpc("query_my_schedules", Json{{"p_role", "Professeur"}}));
        // Collects the weekdays that have lessons. Comparing the whole set at the end requires
        // each day from 1 to 6 to have at least one lesson and rules out any other day number.
        QSet<int> days;
        for (const Json& lesson : week) {
            for (const char* key : {"id", "start_time", "end_time", "class_id", "class_name", "subject_id", "subject_name"}) {
                QVERIFY2(lesson[key].is_string(), key);
            }
            QVERIFY(lesson["day_of_week"].is_number_integer());
            days.insert(lesson["day_of_week"].get<int>());
        }
        QCOMPARE(days, (QSet<int>{1, 2, 3, 4, 5, 6}));
        // Called without parameters, the procedure still gives a school type and not an error.
        QCOMPARE(jsonText(run(client.rpc("get_school_type"))), QStringLiteral(R"({"school_type":"primaire"})"));
        // This procedure and the next return nothing of use to the caller. The reply is a JSON
        // null, which must parse as a success.
        QCOMPARE(jsonText(run(client.rpc("set_app_context", Json{{"p_user_id", "u"}}))), QStringLiteral("null"));
        QCOMPARE(jsonText(run(client.rpc("save_fcm_token", Json{{"p_fcm_token", "t"}}))), QStringLiteral("null"));
    }
};

QTEST_GUILESS_MAIN(TestDevBackend)
#include "tst_dev_backend.moc"
