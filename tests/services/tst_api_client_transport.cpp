// The backend client under ApiClient, over real HTTP against the stand-in: what each request carries, how
// replies are classified, the total time limit, connection reuse, and the text form of every error.
#include "core/app_exception.h"
#include "devbackend/local_backend.h"
#include "platform/backend_client.h"
#include "platform/error_text.h"
#include "support/test_support.h"

#include <QTest>

using namespace tavrin;
using tavrin::dev::DevJson;
using tavrin::test::failure;
using tavrin::test::jsonText;
using tavrin::test::run;

namespace {

}  // namespace

// The client is the process-wide BackendClient::instance() and the server is one LocalBackend kept
// for the whole class, so the tests share both. Each test scripts the server with reset() and then
// looks at the returned value, at the exception, or at the requests the server recorded.
class TestBackendClient : public QObject {
    Q_OBJECT

private:
    // Set in initTestCase() and released in cleanupTestCase(); server() dereferences it without a
    // check, so it may only be called between the two.
    std::unique_ptr<tavrin::test::LocalBackend> m_backend;
    tavrin::dev::DevBackend& server() { return m_backend->server; }

private Q_SLOTS:
    void initTestCase() { m_backend = std::make_unique<tavrin::test::LocalBackend>(); }
    // QtTest calls this before every test function and again before every data row, so the
    // recorded requests that a test indexes from 0 are its own.
    void init() { m_backend->reset(DevJson::object()); }
    void cleanupTestCase() { m_backend.reset(); }

    void rpcRequest() {
        m_backend->reset(DevJson{{"procedures", {{"query_x", {{"body", DevJson::parse(R"([{"b":1,"a":2.5}])")}}}}}});
        const Json params = Json::parse(R"({"p_z":"é","p_a":[1,2],"p_n":null})");
        // Key b stands before a in the scripted reply, so a client that sorted the keys would fail
        // the text comparison below.
        const Json result = run(BackendClient::instance().rpc("query_x", params));
        // Decoded as given: key order and integers apart from reals.
        QCOMPARE(jsonText(result), QStringLiteral(R"([{"b":1,"a":2.5}])"));
        QVERIFY(result[0]["b"].is_number_integer());
        const auto r = server().requests().at(0);
        QCOMPARE(QString::fromStdString(r.method), QStringLiteral("POST"));
        QCOMPARE(QString::fromStdString(r.path), QStringLiteral("/rest/v1/rpc/query_x"));
        // The parameters go out in the caller's order (p_z, p_a, p_n), with the accented letter
        // intact and the null sent as null instead of being dropped.
        QCOMPARE(QString::fromStdString(r.body), jsonText(params));
        // The public key serves twice here: as the apikey header and as the bearer token.
        QCOMPARE(QString::fromStdString(r.header("apikey")), tavrin::test::kTestAnonKey);
        QCOMPARE(QString::fromStdString(r.header("Authorization")), QStringLiteral("Bearer ") + tavrin::test::kTestAnonKey);
        QCOMPARE(QString::fromStdString(r.header("Content-Type")), QStringLiteral("application/json"));
    }

    // Every row is a reply script and the one text it must lead to. A script's "error" holds a
    // backend error, "body" a JSON value, and "raw" the exact bytes, which is how broken or
    // non-JSON replies are made.
    void classifiesReplies_data() {
        QTest::addColumn<DevJson>("reply");
        QTest::addColumn<QString>("text");  // errorText of the failure, or the result's JSON
        // Only the code and the message reach the text; details and hint are left out of it, and
        // backendErrorFields() checks them on the exception.
        QTest::newRow("backend error") << DevJson{{"status", 403}, {"error", {{"code", "42501"}, {"message", "permission denied for function"}, {"details", "x"}, {"hint", nullptr}}}}
                                       << "BackendError(42501): permission denied for function";
        // Without a code the brackets disappear too: "BackendError: boom", not "BackendError():
        // boom".
        QTest::newRow("backend error without code") << DevJson{{"status", 500}, {"error", {{"message", "boom"}}}} << "BackendError: boom";
        QTest::newRow("html page") << DevJson{{"status", 502}, {"raw", "<html>Bad Gateway</html>"}, {"content_type", "text/html"}}
                                   << "TransportError: Réponse inattendue du serveur (HTTP 502).";
        // A code alone does not make a backend error. Without a textual message the reply counts
        // as unexpected, and the HTTP status is put in the text instead.
        QTest::newRow("error without message") << DevJson{{"status", 400}, {"body", {{"code", "X"}}}}
                                               << "TransportError: Réponse inattendue du serveur (HTTP 400).";
        QTest::newRow("message not a text") << DevJson{{"status", 400}, {"body", {{"message", 3}}}}
                                            << "TransportError: Réponse inattendue du serveur (HTTP 400).";
        // The status is a success, so the failure comes from parsing the cut-off body and has its
        // own text, without a status.
        QTest::newRow("truncated json") << DevJson{{"status", 200}, {"raw", "{\"a\": [1, 2"}, {"content_type", "application/json"}}
                                        << "TransportError: Réponse illisible du serveur.";
        // A successful reply with nothing in it is JSON null, not a parse failure; the 204 row
        // below gives the same.
        QTest::newRow("empty body") << DevJson{{"status", 200}, {"raw", ""}} << "null";
        QTest::newRow("no content") << DevJson{{"status", 204}} << "null";
        QTest::newRow("text") << DevJson{{"body", "abc"}} << "\"abc\"";
    }
    void classifiesReplies() {
        QFETCH(DevJson, reply);
        QFETCH(QString, text);
        m_backend->reset(DevJson{{"procedures", {{"p", reply}}}});
        // Running keeps either outcome of the call, so one test body can serve the rows that fail
        // and the rows that succeed.
        tavrin::test::Running<Json> running(BackendClient::instance().rpc("p"));
        QVERIFY(running.waitDone());
        if (running.error()) {
            // A row does not say which branch it expects, but it cannot pass through the wrong
            // one: a call that should give null and fails instead compares its error text with
            // "null".
            QCOMPARE(errorText(running.error()), text);
        } else {
            QCOMPARE(jsonText(running.value()), text);
        }
    }

    void backendErrorFields() {
        m_backend->reset(DevJson{{"procedures", {{"p", {{"status", 409}, {"error", {{"code", "23505"}, {"message", "duplicate"}, {"details", "Key (id)"}, {"hint", "h"}}}}}}}});
        const auto e = failure<BackendError>(BackendClient::instance().rpc("p"));
        QVERIFY(e);
        QCOMPARE(e->code(), QStringLiteral("23505"));
        QCOMPARE(e->message(), QStringLiteral("duplicate"));
        QCOMPARE(e->httpStatus(), 409);
        // Details and hint are held as JSON values, not as plain strings, so their text form has
        // quotes around it.
        QCOMPARE(jsonText(e->details()), QStringLiteral("\"Key (id)\""));
        QCOMPARE(jsonText(e->hint()), QStringLiteral("\"h\""));
        // The kind lets a caller holding the base type BackendClientError tell a backend error
        // from a transport one without a cast.
        QVERIFY(e->kind() == BackendClientError::Kind::Backend);
    }

    void noReplyIsATransportError() {
        // Started only to obtain a well-formed local address, then stopped so that nothing answers
        // there.
        tavrin::dev::DevBackend gone;
        gone.start();
        const QString url = QString::fromStdString(gone.baseUrl());
        gone.stop();
        // This moves the shared client to the dead address. The tests after it rely on init() to
        // bring it back to m_backend.
        BackendClient::instance().initialize(url, tavrin::test::kTestAnonKey);
        const auto e = failure<TransportError>(BackendClient::instance().rpc("p"));
        QVERIFY(e);
        // Status 0 means that no HTTP reply came at all, as opposed to a reply that could not be
        // used.
        QCOMPARE(e->httpStatus(), 0);
        QCOMPARE(errorText(*e), QStringLiteral("TransportError: Pas de réponse du serveur."));
        // The sign-in function's post too: no reply, no result.
        QVERIFY(failure<TransportError>(BackendClient::instance().postJson("/functions/v1/login", Json::object())));
    }

    // 30 s in all, whatever the reply does meanwhile; on the app clock, so the test does not wait.
    void totalTimeLimit() {
        // The fake clock has to be in place before the call starts, because the call's time limit
        // is measured on it.
        tavrin::test::FakeClockScope clock(tavrin::test::utc(2024, 1, 1));
        m_backend->reset(DevJson{{"procedures", {{"slow", {{"never", true}}}}}});
        tavrin::test::Running<Json> running(BackendClient::instance().rpc("slow"));
        // Time may only move once the request has reached the server; advancing earlier could
        // happen before the limit has begun to run.
        QVERIFY(tavrin::test::waitUntil([this] { return server().requests().size() == 1; }));
        // 29990 ms leaves 10 ms of the 30000 ms limit, so the two advances pin the limit from both
        // sides.
        Clock::instance().advance(std::chrono::milliseconds(29990));
        // Real time for the event loop to deliver a timeout that fired too early; without it the
        // check below could pass before the failure was seen.
        QTest::qWait(50);
        QVERIFY(!running.done());
        Clock::instance().advance(std::chrono::milliseconds(10));
        QVERIFY(running.waitDone(2000));
        QCOMPARE(errorText(running.error()), QStringLiteral("TransportError: Le serveur n'a pas répondu à temps."));
    }

    void oneConnectionIsReused() {
        m_backend->reset(DevJson{{"procedures", {{"p", {{"body", 1}}}}}});
        // Drops the connections left by earlier tests. A kept one would serve the calls without a
        // new connection, and the count would stay at 0 instead of 1.
        BackendClient::instance().network().clearConnectionCache();
        server().resetConnectionCount();
        // Each run() finishes before the next call starts. Calls made side by side could open
        // several connections to the same host and would prove nothing about reuse.
        for (int i = 0; i < 20; ++i) run(BackendClient::instance().rpc("p"));
        QCOMPARE(int(server().requests().size()), 20);
        QCOMPARE(server().connectionCount(), 1);
    }

    // An address that is not http(s) is refused at initialisation and leaves the client as it was.
    void refusesANonHttpAddress() {
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, BackendClient::instance().initialize(QString(), QString()));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 BackendClient::instance().initialize(QStringLiteral("file:///etc"), QStringLiteral("k")));
        // Read before the reset() below, so the address is what the two refused calls left behind.
        QCOMPARE(BackendClient::instance().url(), m_backend->url());
        m_backend->reset(DevJson{{"procedures", {{"p", {{"body", 1}}}}}});
        QCOMPARE(jsonText(run(BackendClient::instance().rpc("p"))), QStringLiteral("1"));
    }

    void selectSingle_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("expected");  // JSON of the row, or "<none>"
        QTest::newRow("found") << "s-1" << R"({"school_type":"primaire"})";
        // A row whose field is null is still a row: the result holds {"school_type":null}, while a
        // missing row gives an empty optional.
        QTest::newRow("null type") << "s-2" << R"({"school_type":null})";
        QTest::newRow("no row") << "s-9" << "<none>";
        // A value with query delimiters is sent encoded: it matches its own row and nothing else.
        QTest::newRow("delimiters") << "a&id=eq.s-1" << R"({"school_type":"maternelle"})";
    }
    void selectSingle() {
        QFETCH(QString, id);
        QFETCH(QString, expected);
        // The last id contains "&id=eq.s-1". Sent unencoded it would split into id=eq.a and a
        // second filter id=eq.s-1; since the two rows have different school types, a wrong match
        // would show in the value.
        m_backend->reset(DevJson{{"tables", {{"schools", DevJson::parse(R"([{"id":"s-1","school_type":"primaire","name":"A"},
            {"id":"s-2","school_type":null},{"id":"a&id=eq.s-1","school_type":"maternelle"}])")}}}});
        const auto row = run(BackendClient::instance().selectSingle("schools", "school_type", "id", id));
        QCOMPARE(row ? jsonText(*row) : QStringLiteral("<none>"), expected);
        const auto r = server().requests().at(0);
        QCOMPARE(QString::fromStdString(r.method), QStringLiteral("GET"));
        QCOMPARE(QString::fromStdString(r.path), QStringLiteral("/rest/v1/schools"));
        // The exact query is checked for the plain id only, where encoding changes nothing. For
        // the other ids the row that comes back is the evidence.
        if (id == QLatin1String("s-1")) {
            QCOMPARE(QString::fromStdString(r.query), QStringLiteral("select=school_type&id=eq.s-1&limit=2"));
        }
        QCOMPARE(QString::fromStdString(r.header("apikey")), tavrin::test::kTestAnonKey);
    }

    void selectSingleRefusesSeveralRows() {
        // Here the table has a scripted body with two rows, so the refusal depends on the reply
        // alone and not on how the server filters.
        m_backend->reset(DevJson{{"tables", {{"schools", {{"body", DevJson::parse(R"([{"school_type":"a"},{"school_type":"b"}])")}}}}}});
        QVERIFY(failure<TransportError>(BackendClient::instance().selectSingle("schools", "school_type", "id", "s-1")));
        // Two rows of the table match: the read asks for two, so the second one is seen and refused.
        m_backend->reset(DevJson{{"tables", {{"schools", DevJson::parse(R"([{"id":"s-1","school_type":"primaire"},
            {"id":"s-1","school_type":"secondaire"},{"id":"s-2","school_type":"maternelle"}])")}}}});
        QVERIFY(failure<TransportError>(BackendClient::instance().selectSingle("schools", "school_type", "id", "s-1")));
        // The same table gives a result for s-2, so it is the number of matching rows that is
        // refused and not the size of the table. A missing row would print as "null" through
        // value_or() and fail the comparison.
        QCOMPARE(run(BackendClient::instance().selectSingle("schools", "school_type", "id", "s-2")).value_or(Json()).dump(),
                 std::string(R"({"school_type":"maternelle"})"));
    }

    void signOut() {
        run(BackendClient::instance().signOut());
        const auto r = server().requests().at(0);
        QCOMPARE(QString::fromStdString(r.method + " " + r.path), QStringLiteral("POST /auth/v1/logout"));
        QCOMPARE(QString::fromStdString(r.header("apikey")), tavrin::test::kTestAnonKey);
        // A sign-out that the backend refuses is reported to the caller as a BackendError, even
        // when the reason is that there was no session.
        m_backend->reset(DevJson{{"auth", {{"logout", {{"status", 401}, {"error", {{"message", "no session"}}}}}}}});
        QVERIFY(failure<BackendError>(BackendClient::instance().signOut()));
    }

    // The sign-in function: only the JSON content type, and the body whatever the status.
    void postJsonKeepsTheBody() {
        m_backend->reset(DevJson{{"functions", {{"login", {{"status", 401}, {"body", {{"error", "Identifiants invalides"}}}}}}}});
        // The password has a space at each end and one inside; the body comparison below fails if
        // anything trims it or reorders the keys.
        const HttpResult result = run(BackendClient::instance().postJson(
            "/functions/v1/login", Json{{"p_school_id", "s-1"}, {"p_matricule", "M1"}, {"p_password", " pass word "}}));
        // The same status makes rpc() throw. postJson() hands status and body to the caller, who
        // has to judge them.
        QCOMPARE(result.status, 401);
        QCOMPARE(QString::fromUtf8(result.body), QStringLiteral(R"({"error":"Identifiants invalides"})"));
        const auto r = server().requests().at(0);
        QCOMPARE(QString::fromStdString(r.path), QStringLiteral("/functions/v1/login"));
        QCOMPARE(QString::fromStdString(r.header("Content-Type")), QStringLiteral("application/json; charset=utf-8"));
        QVERIFY(r.header("apikey").empty());
        QVERIFY(r.header("Authorization").empty());
        QCOMPARE(QString::fromStdString(r.body), QStringLiteral(R"({"p_school_id":"s-1","p_matricule":"M1","p_password":" pass word "})"));
    }

    // A PUT to a signed address with a bearer token; a redirect is a transport failure, never followed.
    void sendPutAndNoRedirect() {
        // send() takes a complete request, so the method, address and headers are the caller's
        // responsibility here.
        HttpRequest put;
        put.method = "PUT";
        put.url = QUrl(m_backend->url() + "/storage/v1/object/upload/sign/bulletins/c1/EL001.pdf?token=t1");
        put.headers = {{"Content-Type", "application/pdf"}, {"Authorization", "Bearer t1"}, {"x-upsert", "true"}};
        // The length is given explicitly: "%PDF-1.4 " is 9 bytes and "demo" 4, which makes 13.
        put.body = QByteArray("%PDF-1.4 demo", 13);
        const HttpResult stored = run(BackendClient::instance().send(put));
        QCOMPARE(stored.status, 200);
        // The file is stored under the path after upload/sign/, without the token query.
        const auto file = server().storedFile("bulletins/c1/EL001.pdf");
        QVERIFY(file);
        QCOMPARE(QByteArray::fromStdString(file->bytes), put.body);
        QCOMPARE(QString::fromStdString(file->contentType), QStringLiteral("application/pdf"));

        HttpRequest get;
        // The method is left at its default, which is enough to read the file back.
        get.url = QUrl(m_backend->url() + "/storage/v1/object/sign/bulletins/c1/EL001.pdf?token=t2");
        const HttpResult back = run(BackendClient::instance().send(get));
        QCOMPARE(back.status, 200);
        QCOMPARE(back.body, put.body);

        // The redirect points to the same server, so following it would be recorded as a second
        // request; the count of 1 at the end rules that out.
        m_backend->reset(DevJson{{"storage", {{"put", {{"status", 302}, {"raw", ""}, {"headers", {{"Location", m_backend->url().toStdString() + "/elsewhere"}}}}}}}});
        const std::optional<TransportError> redirected = failure<TransportError>(BackendClient::instance().send(put));
        QVERIFY(redirected);
        QCOMPARE(redirected->httpStatus(), 302);
        // The reason separates a redirect from other transport failures, and the 302 status is
        // kept beside it.
        QCOMPARE(redirected->reason(), TransportError::Reason::Redirect);
        QCOMPARE(int(server().requests().size()), 1);
    }

    // The number selects the exception that errorTexts() builds. A new row needs its own case
    // there, or it falls into the default and is tested as a thrown int.
    void errorTexts_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("app") << 0 << "AppException(SESSION_INVALID): Session invalide. Veuillez vous reconnecter.";
        QTest::newRow("screen") << 1 << "Exception: Aucune classe sélectionnée";
        QTest::newRow("backend") << 2 << "BackendError(P0001): refusé";
        QTest::newRow("transport") << 3 << "TransportError: Pas de réponse du serveur.";
        QTest::newRow("other") << 4 << "plain";
        QTest::newRow("not an exception") << 5 << "Erreur inconnue";
    }
    void errorTexts() {
        QFETCH(int, kind);
        QFETCH(QString, text);
        // errorText() receives only an exception_ptr, so it has to find out the type of the
        // exception by itself.
        std::exception_ptr e;
        switch (kind) {
        case 0: e = std::make_exception_ptr(AppException::sessionInvalid()); break;
        case 1: e = std::make_exception_ptr(ScreenException(QStringLiteral("Aucune classe sélectionnée"))); break;
        case 2: e = std::make_exception_ptr(BackendError(QStringLiteral("P0001"), QStringLiteral("refusé"), 400)); break;
        case 3: e = std::make_exception_ptr(TransportError(QStringLiteral("Pas de réponse du serveur."))); break;
        // A standard exception outside the app's own types is shown as its bare what(), without a
        // type name in front.
        case 4: e = std::make_exception_ptr(std::runtime_error("plain")); break;
        // Any type can be thrown in C++; an int has no message to read, so a fixed text is
        // expected.
        default: e = std::make_exception_ptr(42); break;
        }
        QCOMPARE(errorText(e), text);
    }
};

// Creates a QCoreApplication without a GUI, which gives the asynchronous network calls their event
// loop.
QTEST_GUILESS_MAIN(TestBackendClient)
#include "tst_api_client_transport.moc"
