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
        QTest::newRow("https against https") << QStringLiteral("https://cdn.example.co/b/1.pdf?token=x") << https << true;
        QTest::newRow("http against https") << QStringLiteral("http://cdn.example.co/b/1.pdf") << https << false;
        QTest::newRow("http against the local stand-in") << QStringLiteral("http://127.0.0.1:54321/storage/x") << local << true;
        QTest::newRow("https against the local stand-in") << QStringLiteral("https://cdn.example.co/x") << local << true;
        QTest::newRow("file address") << QStringLiteral("file:///etc/passwd") << local << false;
        QTest::newRow("relative path") << QStringLiteral("/storage/v1/x") << https << false;
        QTest::newRow("another scheme") << QStringLiteral("javascript:alert(1)") << https << false;
        QTest::newRow("scheme in capitals") << QStringLiteral("HTTPS://cdn.example.co/x") << https << true;
        QTest::newRow("no host") << QStringLiteral("https:///x") << https << false;
        QTest::newRow("empty") << QString() << https << false;
        QTest::newRow("no configured backend") << QStringLiteral("http://127.0.0.1/x") << QString() << false;
    }
    void trustedAddresses() {
        QFETCH(QString, text);
        QFETCH(QString, backend);
        QFETCH(bool, used);
        QCOMPARE(trustedBackendUrl(text, backend).has_value(), used);
    }

    void recordingDesktopStandsInForTheRealOne() {
        {
            test::RecordingDesktopScope desktop;
            QVERIFY(DesktopServices::instance().openUrl(QUrl(QStringLiteral("tel:+243810000000"))));
            DesktopServices::instance().setClipboardText(QStringLiteral("+243 81 000 0000"));
            QCOMPARE(desktop->opened, QList<QUrl>{QUrl(QStringLiteral("tel:+243810000000"))});
            QCOMPARE(DesktopServices::instance().clipboardText(), QStringLiteral("+243 81 000 0000"));
        }
        QVERIFY(dynamic_cast<SystemDesktopServices*>(&DesktopServices::instance()) != nullptr);
    }
};

QTEST_MAIN(TestDesktopServices)
#include "tst_desktop_services.moc"
