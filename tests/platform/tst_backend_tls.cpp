// The TLS settings of the backend's requests: an https request verifies its peer whatever the case of its
// scheme; plain http requests (the backend's calls and a file transfer) never load the TLS backend, so a
// program talking only to an http backend keeps its libraries out of memory. Its own process: the first test
// must run before anything in it reads a TLS setting.
#include "devbackend/local_backend.h"
#include "platform/file_transfer.h"
#include "support/test_support.h"

#include <QFile>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTest>

using namespace tavrin;
using tavrin::dev::DevJson;
using tavrin::test::run;

namespace {

// Whether a TLS backend plugin of the toolkit is mapped in this process.
bool tlsBackendLoaded() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return true;  // cannot tell: fail the check
    return maps.readAll().contains("/plugins/tls/");
}

}  // namespace

class TestBackendTls : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void plainHttpLeavesTlsUnloaded() {
        QVERIFY2(!tlsBackendLoaded(), "the TLS backend was loaded before any request");
        tavrin::test::LocalBackend backend(
            DevJson{{"procedures", {{"query_x", {{"body", DevJson::parse(R"([{"a":1}])")}}}}}});
        QVERIFY(backend.url().startsWith(QLatin1String("http://")));
        const Json rows = run(BackendClient::instance().rpc("query_x", Json::object()));
        QCOMPARE(rows.size(), size_t(1));
        HttpRequest get;
        get.url = QUrl(backend.url() + QStringLiteral("/storage/v1/object/none"));
        const HttpResult fetched = run(transferFile(get));
        QVERIFY(fetched.status > 0);
        QCOMPARE(backend.server.requests().size(), size_t(2));
        QVERIFY2(!tlsBackendLoaded(), "a plain http request loaded the TLS backend");
    }

    void httpsVerifiesPeer_data() {
        QTest::addColumn<QString>("url");
        QTest::newRow("https") << QStringLiteral("https://projet.example.co/rest/v1/rpc/x");
        QTest::newRow("scheme in capitals") << QStringLiteral("HTTPS://projet.example.co/storage/v1/object/b");
    }
    void httpsVerifiesPeer() {
        QFETCH(QString, url);
        QNetworkRequest request{QUrl(url)};
        applyTlsSettings(request);
        QCOMPARE(request.sslConfiguration().peerVerifyMode(), QSslSocket::VerifyPeer);
    }
};

QTEST_GUILESS_MAIN(TestBackendTls)
#include "tst_backend_tls.moc"
