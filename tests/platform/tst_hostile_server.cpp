// A backend that answers with redirects or with bodies without end, over real HTTP against the stand-in: no
// call follows a redirect (a second stand-in, the redirect's target, hears nothing), every reply stops at its
// size limit with the process's memory bounded, and a download past its limit leaves no file behind.
#include "core/app_exception.h"
#include "platform/error_text.h"
#include "core/time_limit.h"
#include "platform/download_helper.h"
#include "devbackend/local_backend.h"
#include "platform/backend_client.h"
#include "platform/file_transfer.h"
#include "platform/qml_network.h"
#include "services/api_client.h"
#include "support/test_support.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTest>
#include <memory>

using namespace tavrin;
using tavrin::dev::DevJson;
using tavrin::test::Running;

namespace {

QCoro::Task<Done> drop(QCoro::Task<Json> task) {
    co_await std::move(task);
    co_return Done{};
}
QCoro::Task<Done> drop(QCoro::Task<std::optional<Json>> task) {
    co_await std::move(task);
    co_return Done{};
}
QCoro::Task<Done> drop(QCoro::Task<HttpResult> task) {
    co_await std::move(task);
    co_return Done{};
}
QCoro::Task<Done> drop(QCoro::Task<> task) {
    co_await std::move(task);
    co_return Done{};
}

UserSession someone() {
    UserSession s;
    s.userId = QStringLiteral("u1");
    s.role = QStringLiteral("Parent");
    s.schoolId = QStringLiteral("s1");
    return s;
}

QCoro::Task<Done> upload(HttpRequest request) {
    QBuffer content;
    content.setData("%PDF-1.4 bulletin");
    content.open(QIODevice::ReadOnly);
    TransferOptions options;
    options.upload = &content;
    auto sending = transferFile(std::move(request), options);
    co_await std::move(sending);
    co_return Done{};
}

// One kind of call, each to its own route of the stand-in at `base`.
QCoro::Task<Done> call(const QString& kind, const QString& base) {
    BackendClient& client = BackendClient::instance();
    if (kind == QLatin1String("rpc")) return drop(client.rpc(QStringLiteral("p")));
    if (kind == QLatin1String("gateway")) return drop(ApiClient::instance().rpc(QStringLiteral("p"), Json::object(), someone()));
    if (kind == QLatin1String("selectSingle"))
        return drop(client.selectSingle(QStringLiteral("schools"), QStringLiteral("school_type"), QStringLiteral("id"),
                                        QStringLiteral("s1")));
    if (kind == QLatin1String("signOut")) return drop(client.signOut());
    if (kind == QLatin1String("sign-in"))
        return drop(client.postJson(QStringLiteral("/functions/v1/login"), Json{{"p_matricule", "P1"}}));
    HttpRequest request;
    if (kind == QLatin1String("send")) {
        request.method = "POST";
        request.url = QUrl(base + QStringLiteral("/functions/v1/login"));
        request.body = "{}";
        return drop(client.send(request));
    }
    if (kind == QLatin1String("file upload")) {
        request.method = "PUT";
        request.url = QUrl(base + QStringLiteral("/storage/v1/object/upload/sign/b/1.pdf"));
        return upload(request);
    }
    request.url = QUrl(base + QStringLiteral("/rest/v1/schools"));
    return drop(transferFile(request));
}

// Every route of the stand-in answers `reply`.
DevJson everywhere(const DevJson& reply) {
    return DevJson{{"procedures", {{"set_app_context", {{"body", nullptr}}}, {"p", reply}}},
                   {"functions", {{"login", reply}}},
                   {"auth", {{"logout", reply}}},
                   {"tables", {{"schools", reply}}},
                   {"storage", {{"put", reply}}}};
}

// The process's peak resident memory (VmHWM) and its current one (VmRSS), in bytes.
qint64 statusBytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith(field)) continue;
        return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}
// AddressSanitizer keeps freed blocks in quarantine and copies a block on every realloc: under it the resident
// size says what the sanitizer holds, not what the reader does, so memory is measured in the plain build only.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryMeasured = false;
#else
constexpr bool kMemoryMeasured = true;
#endif

// Starts a new peak: the kernel sets VmHWM back to the current resident size.
bool resetPeakMemory() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

}  // namespace

class TestHostileServer : public QObject {
    Q_OBJECT

    std::unique_ptr<test::LocalBackend> m_first;
    dev::DevBackend m_second;  // where the redirects point

private Q_SLOTS:
    void initTestCase() {
        test::isolateAppFolders();
        QStandardPaths::setTestModeEnabled(false);
        m_first = std::make_unique<test::LocalBackend>();
        m_second.setScenario(everywhere(DevJson{{"status", 200}, {"body", DevJson::array()}}));
        m_second.start();
        QVERIFY(m_second.port() != m_first->server.port());
    }
    void cleanupTestCase() {
        m_first.reset();
        m_second.stop();
    }

    void redirectsAreNotFollowed_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("kind");
        const QStringList kinds = {QStringLiteral("rpc"),      QStringLiteral("gateway"),       QStringLiteral("selectSingle"),
                                   QStringLiteral("signOut"),  QStringLiteral("sign-in"),       QStringLiteral("send"),
                                   QStringLiteral("file download"), QStringLiteral("file upload")};
        for (const int status : {301, 302, 307, 308})
            for (const QString& kind : kinds)
                QTest::addRow("%d %s", status, qPrintable(kind)) << status << kind;
    }
    void redirectsAreNotFollowed() {
        QFETCH(int, status);
        QFETCH(QString, kind);
        // The redirect's own body reads as a backend error: a client that read it as one would not fail as a
        // transport failure either.
        const std::string target = m_second.baseUrl() + "/rest/v1/rpc/p";
        m_first->reset(everywhere(DevJson{{"status", status},
                                          {"raw", R"({"code":"X","message":"moved"})"},
                                          {"content_type", "application/json"},
                                          {"headers", {{"Location", target}}}}));
        m_second.clearRequests();
        Running<Done> running(call(kind, m_first->url()));
        QVERIFY(running.waitDone());
        test::settle();
        QVERIFY2(m_second.requests().empty(), "the redirect was followed");
        QVERIFY(!m_first->server.requests().empty());
        QVERIFY(running.error());
        if (kind == QLatin1String("gateway")) {
            QCOMPARE(errorText(running.error()), AppException::network().toString());
            return;
        }
        const std::optional<TransportError> failure = test::errorAs<TransportError>(running);
        QVERIFY2(failure, qPrintable(errorText(running.error())));
        QCOMPARE(failure->reason(), TransportError::Reason::Redirect);
        QCOMPARE(failure->httpStatus(), status);
    }

    void theViewsNetworkFollowsNoRedirect() {
        m_first->reset(everywhere(DevJson{{"status", 302},
                                          {"raw", ""},
                                          {"headers", {{"Location", m_second.baseUrl() + "/rest/v1/schools"}}}}));
        m_second.clearRequests();
        QmlNetworkFactory factory;
        std::unique_ptr<QNetworkAccessManager> network(factory.create(nullptr));
        std::unique_ptr<QNetworkReply> reply(network->get(QNetworkRequest(QUrl(m_first->url() + QStringLiteral("/rest/v1/schools")))));
        QVERIFY(test::waitUntil([&] { return reply->isFinished(); }));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 302);
        test::settle();
        QVERIFY(m_second.requests().empty());
    }

    // Bodies past the limit: announced by their length, or sent chunk after chunk without one.
    void repliesStopAtTheLimit_data() {
        QTest::addColumn<DevJson>("reply");
        QTest::addColumn<QString>("kind");
        // Each answer comes a moment after its request, as from a server across the network: Qt's network thread
        // takes a POST's read-buffer size only once its request has gone out, and a server on this same machine
        // answering in that very instant could push a limit's worth more before it holds.
        constexpr int kAnswerAfterMs = 200;
        const DevJson announced{{"repeat", "[1,"}, {"bytes", kMaxReplyBytes + 1}, {"delay_ms", kAnswerAfterMs}};
        const DevJson chunked{{"repeat", "[1,"}, {"bytes", kMaxReplyBytes + 1}, {"chunked", true}, {"delay_ms", kAnswerAfterMs}};
        for (const QString& which : {QStringLiteral("rpc"), QStringLiteral("gateway"), QStringLiteral("sign-in"),
                                     QStringLiteral("file download")}) {
            QTest::addRow("announced one byte past, %s", qPrintable(which)) << announced << which;
            QTest::addRow("chunked one byte past, %s", qPrintable(which)) << chunked << which;
        }
        // Endless, in answer to a request with a body and to one without.
        const DevJson endless{{"repeat", "[1,"}, {"endless", true}, {"for_ms", 20000}, {"delay_ms", kAnswerAfterMs}};
        for (const QString& which : {QStringLiteral("rpc"), QStringLiteral("sign-in"), QStringLiteral("file download")})
            QTest::addRow("endless, %s", qPrintable(which)) << endless << which;
    }
    void repliesStopAtTheLimit() {
        QFETCH(DevJson, reply);
        QFETCH(QString, kind);
        m_first->reset(everywhere(reply));
        const qint64 before = statusBytes("VmRSS:");
        QVERIFY(resetPeakMemory());
        Running<Done> running(call(kind, m_first->url()));
        QVERIFY(running.waitDone());
        const qint64 growth = statusBytes("VmHWM:") - before;
        QVERIFY(running.error());
        if (kind == QLatin1String("gateway")) {
            QCOMPARE(errorText(running.error()),
                     QStringLiteral("AppException(NETWORK): La réponse du serveur est trop volumineuse."));
        } else {
            const std::optional<TransportError> failure = test::errorAs<TransportError>(running);
            QVERIFY2(failure && failure->reason() == TransportError::Reason::TooLarge,
                     qPrintable(errorText(running.error())));
        }
        // The body is held once, up to the limit, beside Qt's own small buffer, whether the request had a body
        // (a POST) or not.
        if (kMemoryMeasured)
            QVERIFY2(growth < kMaxReplyBytes + (qint64(16) << 20),
                     qPrintable(QStringLiteral("resident memory grew by %1 MiB").arg(growth >> 20)));
    }

    void aBodyAtTheLimitIsReadWhole() {
        // Exactly the limit: read to its end, then refused only as JSON it is not.
        m_first->reset(everywhere(DevJson{{"repeat", "x"}, {"bytes", kMaxReplyBytes}}));
        Running<Done> running(call(QStringLiteral("rpc"), m_first->url()));
        QVERIFY(running.waitDone());
        const std::optional<TransportError> failure = test::errorAs<TransportError>(running);
        QVERIFY(failure);
        QCOMPARE(failure->reason(), TransportError::Reason::Other);
        QCOMPARE(failure->message(), QStringLiteral("Réponse illisible du serveur."));
    }

    void largeRepliesAreDecodedWhole_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");  // errorText of the failure, or the count of rows
        QTest::newRow("rows") << 200 << QStringLiteral("rows: 60000");
        QTest::newRow("backend error") << 400 << QStringLiteral("BackendError(X): big");
        QTest::newRow("cut short") << 200 << QStringLiteral("TransportError: Réponse illisible du serveur.");
    }
    void largeRepliesAreDecodedWhole() {
        QFETCH(int, status);
        QFETCH(QString, text);
        // A few megabytes: decoded on the thread pool.
        std::string body = "[";
        for (int i = 0; i < 60000; ++i) {
            if (i) body += ',';
            body += "{\"id\":\"e";
            body += std::to_string(i);
            body += "\",\"nom\":\"Élève Kalala\"}";
        }
        body += ']';
        if (status == 400) {
            body = "{\"code\":\"X\",\"message\":\"big\",\"details\":\"";
            body.append(size_t(3) << 20, 'd');
            body += "\"}";
        }
        if (text.contains(QLatin1String("illisible"))) body.resize(body.size() - 1);
        QVERIFY(body.size() > (size_t(1) << 20));
        m_first->reset(DevJson{{"procedures", {{"p", {{"status", status}, {"raw", body}, {"content_type", "application/json"}}}}}});
        Running<Json> running(BackendClient::instance().rpc(QStringLiteral("p")));
        QVERIFY(running.waitDone());
        if (running.error()) {
            QCOMPARE(errorText(running.error()), text);
            return;
        }
        const Json rows = running.value();
        QCOMPARE(QStringLiteral("rows: %1").arg(rows.size()), text);
        QCOMPARE(rows.back()["id"].get<std::string>(), std::string("e59999"));
        QCOMPARE(toQString(rows.back()["nom"].get<std::string>()), QStringLiteral("Élève Kalala"));
    }

    // A download goes to a temporary file beside its target and takes the target's name only when whole.
    void downloadsTakeTheirNameWhenComplete_data() {
        QTest::addColumn<DevJson>("reply");
        QTest::addColumn<QString>("outcome");  // "saved", the failure's text, or "status N"
        const qint64 limit = qint64(1) << 20;
        const QString tooLarge = QStringLiteral("TransportError: Le fichier est trop volumineux pour être téléchargé.");
        QTest::newRow("complete") << DevJson{{"repeat", "%PDF"}, {"bytes", limit}} << QStringLiteral("saved");
        QTest::newRow("endless") << DevJson{{"repeat", "%PDF"}, {"endless", true}, {"for_ms", 8000}}
                                 << tooLarge;
        QTest::newRow("announced past the limit") << DevJson{{"repeat", "%PDF"}, {"bytes", limit + 1}}
                                                  << tooLarge;
        QTest::newRow("chunked past the limit") << DevJson{{"repeat", "%PDF"}, {"bytes", limit + 1}, {"chunked", true}}
                                                << tooLarge;
        QTest::newRow("not found") << DevJson{{"status", 404}, {"raw", "absent"}} << QStringLiteral("status 404");
        QTest::newRow("redirect") << DevJson{{"status", 307}, {"raw", ""}, {"headers", {{"Location", "http://127.0.0.1:9/x"}}}}
                                  << QStringLiteral("TransportError: Le serveur a renvoyé vers une autre adresse.");
    }
    void downloadsTakeTheirNameWhenComplete() {
        QFETCH(DevJson, reply);
        QFETCH(QString, outcome);
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        // A former file of that name stays as it was unless the new one is complete.
        const QString target = folder + QStringLiteral("/bulletin_T1.pdf");
        {
            QFile former(target);
            QVERIFY(former.open(QIODevice::WriteOnly));
            former.write("former");
        }
        m_first->reset(everywhere(reply));
        Running<DiskDownload> running(downloadToDisk(QUrl(m_first->url() + QStringLiteral("/rest/v1/schools")),
                                                     QStringLiteral("bulletin_T1.pdf"), qint64(1) << 20));
        QVERIFY(running.waitDone(6000));
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        // Nothing else is left in the folder: no temporary file.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("bulletin_T1.pdf")});
        if (outcome == QLatin1String("saved")) {
            QVERIFY2(!running.error(), qPrintable(errorText(running.error())));
            QCOMPARE(running.value().folder, QDir::cleanPath(folder));
            QCOMPARE(content.size(), qsizetype(1) << 20);
            QVERIFY(content.startsWith("%PDF%PDF"));
            return;
        }
        QCOMPARE(content, QByteArray("former"));
        if (outcome.startsWith(QLatin1String("status "))) {
            QVERIFY(!running.error());
            QCOMPARE(QStringLiteral("status %1").arg(running.value().status), outcome);
            QVERIFY(running.value().folder.isEmpty());
            return;
        }
        QCOMPARE(errorText(running.error()), outcome);
    }
};

QTEST_GUILESS_MAIN(TestHostileServer)
#include "tst_hostile_server.moc"
