/*
 * Checks saving bytes to disk against real folders: which folder is chosen, what happens when
 * there is none, how an existing file is replaced and how a name is made usable. The setup stores
 * two isolated paths that all the tests share, and both folders are deleted before each row, so a
 * test creates just the ones its case needs. A save is a task: the tests wait for it, then look at
 * the folder it returns and at the files on disk.
 */
#include "platform/download_helper.h"
#include "support/await.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QtTest>

using namespace tavrin;

class TestDownloadHelper : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        test::isolateAppFolders();
        // Test mode changes the locations QStandardPaths gives, so it has to be settled before the
        // two paths are read.
        QStandardPaths::setTestModeEnabled(false);
        m_downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        m_documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // init() deletes both folders with all they hold, so they must lie under the isolated
        // root. When a check fails here, Qt Test does not go on to the test functions.
        QVERIFY(m_downloads.startsWith(test::isolateAppFolders().path()));
        QVERIFY(m_documents.startsWith(test::isolateAppFolders().path()));
        QVERIFY(m_downloads != m_documents);
    }
    // Qt Test calls this before each data row, not just once per function, so a folder made for
    // one row cannot decide the result of the next.
    void init() {
        QDir(m_downloads).removeRecursively();
        QDir(m_documents).removeRecursively();
    }

    void writesIntoTheFirstFolderThatExists_data();
    void writesIntoTheFirstFolderThatExists();
    void noFolderFails();
    void replacesAnExistingFile();
    void sanitisesTheName_data();
    void sanitisesTheName();

private:
    QString m_downloads;
    QString m_documents;
};

void TestDownloadHelper::writesIntoTheFirstFolderThatExists_data() {
    QTest::addColumn<bool>("haveDownloads");
    QTest::addColumn<bool>("haveDocuments");
    QTest::addColumn<bool>("intoDownloads");
    // Downloads wins when both exist, and Documents serves only when Downloads is absent. The case
    // with neither is in noFolderFails(), because it ends in an exception instead of a folder.
    QTest::newRow("both") << true << true << true;
    QTest::newRow("downloads only") << true << false << true;
    QTest::newRow("documents only") << false << true << false;
}

void TestDownloadHelper::writesIntoTheFirstFolderThatExists() {
    QFETCH(bool, haveDownloads);
    QFETCH(bool, haveDocuments);
    QFETCH(bool, intoDownloads);
    if (haveDownloads) QVERIFY(QDir().mkpath(m_downloads));
    if (haveDocuments) QVERIFY(QDir().mkpath(m_documents));
    // The length is passed because the text holds a zero byte, where a plain C string would end
    // after 9 bytes. The full count is 8 + 1 + 1 + 6 = 16.
    const QByteArray bytes("%PDF-1.4\n\0binary", 16);
    auto task = saveBytesToDisk(bytes, QStringLiteral("bulletin_Période_1.pdf"));
    const QString folder = test::await(std::move(task));
    const QString expected = intoDownloads ? m_downloads : m_documents;
    QCOMPARE(folder, QDir::cleanPath(expected));
    QFile file(folder + QStringLiteral("/bulletin_Période_1.pdf"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
    // Nothing but the file itself is left in the folder (no temporary file).
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("bulletin_Période_1.pdf")});
}

void TestDownloadHelper::noFolderFails() {
    auto task = saveBytesToDisk(QByteArray("x"), QStringLiteral("a.pdf"));
    // The failure comes out of the awaited task, not out of the call that made it. The checks
    // below then show that neither folder was created on the way.
    QVERIFY_THROWS_EXCEPTION(FileSaveError, test::await(std::move(task)));
    QVERIFY(!QDir(m_downloads).exists());
    QVERIFY(!QDir(m_documents).exists());
}

void TestDownloadHelper::replacesAnExistingFile() {
    QVERIFY(QDir().mkpath(m_downloads));
    {
        // The old content is longer than the new, so overwriting without truncating would leave
        // its tail after "new". The inner block closes the file, which flushes it before the save
        // starts.
        QFile old(m_downloads + QStringLiteral("/a.pdf"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older and longer content");
    }
    auto task = saveBytesToDisk(QByteArray("new"), QStringLiteral("a.pdf"));
    QCOMPARE(test::await(std::move(task)), QDir::cleanPath(m_downloads));
    QFile file(m_downloads + QStringLiteral("/a.pdf"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("new"));
}

void TestDownloadHelper::sanitisesTheName_data() {
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("written");
    QTest::newRow("plain") << QStringLiteral("bulletin_Semestre_1.pdf") << QStringLiteral("bulletin_Semestre_1.pdf");
    QTest::newRow("slash") << QStringLiteral("bulletin_a/b.pdf") << QStringLiteral("bulletin_a_b.pdf");
    // The separators are replaced and the dots stay, which leaves one plain name that cannot climb
    // out of the folder.
    QTest::newRow("climbing out") << QStringLiteral("../../etc/x") << QStringLiteral(".._.._etc_x");
    QTest::newRow("backslash") << QStringLiteral("a\\b.pdf") << QStringLiteral("a_b.pdf");
    QTest::newRow("reserved marks") << QStringLiteral("a:b*c?d\"e<f>g|h.pdf") << QStringLiteral("a_b_c_d_e_f_g_h.pdf");
    // The character 0x7F is replaced too, although it lies far from the control characters below
    // 0x20.
    QTest::newRow("control characters") << QStringLiteral("a\nb\tc\x7F.pdf") << QStringLiteral("a_b_c_.pdf");
    QTest::newRow("accents kept") << QStringLiteral("Période 3.pdf") << QStringLiteral("Période 3.pdf");
}

void TestDownloadHelper::sanitisesTheName() {
    QFETCH(QString, given);
    QFETCH(QString, written);
    QCOMPARE(sanitizeFileName(given), written);
    QVERIFY(QDir().mkpath(m_downloads));
    // The raw name is passed, not the cleaned one, so this also shows that the save cleans names
    // itself.
    auto task = saveBytesToDisk(QByteArray("x"), given);
    const QString folder = test::await(std::move(task));
    QCOMPARE(folder, QDir::cleanPath(m_downloads));
    QVERIFY(QFile::exists(m_downloads + QLatin1Char('/') + written));
    QCOMPARE(QDir(m_downloads).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

QTEST_GUILESS_MAIN(TestDownloadHelper)
#include "tst_download_helper.moc"
