// Which addresses from the backend the app may use, and the recording desktop the screens' tests use.
#include "platform/desktop_services.h"
#include "support/desktop_double.h"

#include <QtTest>

using namespace tavrin;

class TestDesktopServices : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void trustedAddresses_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("used");
        const QString https = QStringLiteral("https://projet.example.co");
        const QString local = QStringLiteral("http://127.0.0.1:54321");
        QTest::newRow("same host and port over https") << QStringLiteral("https://projet.example.co/storage/v1/b/1.pdf?token=x") << https << true;
        // 443 is the default port of https, so spelling it changes nothing. The next row has the
        // backend spell it instead, so both sides need the default filled in before they are
        // compared.
        QTest::newRow("default port spelled") << QStringLiteral("https://projet.example.co:443/b/1.pdf") << https << true;
        QTest::newRow("default port spelled by the backend") << QStringLiteral("https://projet.example.co/b/1.pdf")
                                                             << QStringLiteral("https://projet.example.co:443") << true;
        QTest::newRow("scheme and host in capitals") << QStringLiteral("HTTPS://PROJET.example.co/x") << https << true;
        QTest::newRow("other host") << QStringLiteral("https://cdn.example.co/b/1.pdf") << https << false;
        // The text evilprojet.example.co ends with projet.example.co, so comparing only the end of
        // the host would let it through. The whole host has to match.
        QTest::newRow("a host that ends like ours") << QStringLiteral("https://evilprojet.example.co/x") << https << false;
        QTest::newRow("other port") << QStringLiteral("https://projet.example.co:8443/b/1.pdf") << https << false;
        // Host alone is not enough: an https backend does not accept a step down to plain http.
        QTest::newRow("http under an https backend") << QStringLiteral("http://projet.example.co/b/1.pdf") << https << false;
        // Host and port match here; the user name before the @ is enough to refuse the address.
        QTest::newRow("user name in the address") << QStringLiteral("https://moi@projet.example.co/x") << https << false;
        QTest::newRow("file address") << QStringLiteral("file:///etc/passwd") << local << false;
        QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << https << false;
        QTest::newRow("relative path") << QStringLiteral("/storage/v1/x") << https << false;
        QTest::newRow("no host") << QStringLiteral("https:///x") << https << false;
        QTest::newRow("empty") << QString() << https << false;
        // An empty backend matches nothing, so a well-formed address is refused too.
        QTest::newRow("no configured backend") << QStringLiteral("http://127.0.0.1/x") << QString() << false;
        QTest::newRow("http on the local stand-in") << QStringLiteral("http://127.0.0.1:54321/storage/x") << local << true;
        // Going up from http to https is accepted when host and port stay the same, the reverse of
        // the refused step down above.
        QTest::newRow("https on the local stand-in's host and port") << QStringLiteral("https://127.0.0.1:54321/x") << local << true;
        QTest::newRow("another port of the stand-in's host") << QStringLiteral("http://127.0.0.1:54322/x") << local << false;
        // With no port written, http means 80, which is not 54321.
        QTest::newRow("the stand-in's host without its port") << QStringLiteral("http://127.0.0.1/x") << local << false;
        QTest::newRow("another name of the stand-in's host") << QStringLiteral("http://localhost:54321/x") << local << false;
        QTest::newRow("other host under the stand-in") << QStringLiteral("https://cdn.example.co/x") << local << false;
        QTest::newRow("http port spelled") << QStringLiteral("http://ecole.example:80/x") << QStringLiteral("http://ecole.example") << true;
    }
    void trustedAddresses() {
        QFETCH(QString, text);
        QFETCH(QString, backend);
        QFETCH(bool, used);
        // Only acceptance is compared here; the address that trustedBackendUrl gives back is not
        // looked at.
        QCOMPARE(trustedBackendUrl(text, backend).has_value(), used);
    }

    void recordingDesktopStandsInForTheRealOne() {
        {
            // The recorder replaces the real desktop only while this object lives, so the inner
            // block sets how long that lasts. The check after the block relies on its destructor
            // having run.
            test::RecordingDesktopScope desktop;
            QVERIFY(DesktopServices::instance().openUrl(QUrl(QStringLiteral("tel:+243810000000"))));
            DesktopServices::instance().setClipboardText(QStringLiteral("+243 81 000 0000"));
            QCOMPARE(desktop->opened, QList<QUrl>{QUrl(QStringLiteral("tel:+243810000000"))});
            QCOMPARE(DesktopServices::instance().clipboardText(), QStringLiteral("+243 81 000 0000"));
        }
        // The pointer form of dynamic_cast gives null for another type, so a recorder left in
        // place shows up as a failed check and not as an exception.
        QVERIFY(dynamic_cast<SystemDesktopServices*>(&DesktopServices::instance()) != nullptr);
    }
};

QTEST_MAIN(TestDesktopServices)
#include "tst_desktop_services.moc"
