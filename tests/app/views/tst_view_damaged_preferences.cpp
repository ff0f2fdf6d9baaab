// The whole program, started over a damaged preferences file or an unusable data folder: it either shows its
// first frame and exits 0 with the damaged file kept under a new name, or ends at once with status 1 and its
// reason, never hanging without a window.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

QByteArray contentOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray noise(int size) {
    QByteArray b(size, '\0');
    quint32 x = 88172645u;
    for (char& c : b) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x & 0xff);
    }
    return b;
}

}  // namespace

class TestDamagedPreferences : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsOverADamagedStore_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("random bytes with journal files") << "bytes" << 0;
        QTest::newRow("folder in the file's place") << "folder" << 0;
        QTest::newRow("data folder unusable") << "blocked" << 1;
    }
    void startsOverADamagedStore() {
        QFETCH(QString, damage);
        QFETCH(int, exitCode);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        writeFile(dir.path() + QStringLiteral("/assets/.env"),
                  QByteArrayLiteral("SUPABASE_URL=http://127.0.0.1:9\nSUPABASE_ANON_KEY=public-key\n"));
        const QString appData = dir.path() + QStringLiteral("/data/tavrinapp/tavrinapp_ostra");
        const QString file = appData + QStringLiteral("/preferences.sqlite");
        const QByteArray bytes = noise(8192), wal = noise(4000), shm = noise(32768);
        if (damage == QStringLiteral("bytes")) {
            writeFile(file, bytes);
            writeFile(file + QStringLiteral("-wal"), wal);
            writeFile(file + QStringLiteral("-shm"), shm);
        } else if (damage == QStringLiteral("folder")) {
            writeFile(file + QStringLiteral("/inside.txt"), QByteArrayLiteral("kept"));
        } else {
            writeFile(appData, QByteArrayLiteral("a file where the app's folder goes"));  // nothing can be made there
        }

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TAVRIN_ASSET_DIR"), dir.path() + QStringLiteral("/assets"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.path() + QStringLiteral("/data"));
        env.insert(QStringLiteral("TAVRIN_BENCH_FIRST_FRAME"), QStringLiteral("1"));
        env.insert(QStringLiteral("TAVRIN_BENCH_QUIT"), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(TAVRIN_PROGRAM), {});
        QVERIFY(program.waitForStarted());
        const bool ended = program.waitForFinished(60000);
        if (!ended) program.kill();
        program.waitForFinished();
        const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(program.readAllStandardError());
        QVERIFY2(ended, qPrintable(QStringLiteral("the program never ended; it printed: ") + err));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == exitCode, qPrintable(err));

        if (exitCode != 0) {
            QVERIFY(!out.contains(QStringLiteral("tavrin-bench first-frame")));
            QVERIFY2(err.contains(QStringLiteral("tavrinapp_ostra: the start-up failed: preferences: cannot open the store")),
                     qPrintable(err));
            QCOMPARE(contentOf(appData), QByteArrayLiteral("a file where the app's folder goes"));
            return;
        }
        QVERIFY2(out.contains(QStringLiteral("tavrin-bench first-frame label=")), qPrintable(out + err));
        QVERIFY2(err.contains(QStringLiteral("could not be read")), qPrintable(err));
        // The damaged file is still there, under its new name; a fresh store took its place.
        const QStringList aside = QDir(appData).entryList({QStringLiteral("preferences.sqlite.damaged-*")},
                                                          QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        QVERIFY2(aside.size() == (damage == QStringLiteral("bytes") ? 3 : 1), qPrintable(aside.join(u' ')));
        const QString moved = appData + u'/' + aside.constFirst();
        QVERIFY2(err.contains(moved), qPrintable(err));
        if (damage == QStringLiteral("bytes")) {
            QCOMPARE(contentOf(moved), bytes);
            QCOMPARE(contentOf(moved + QStringLiteral("-wal")), wal);
            QCOMPARE(contentOf(moved + QStringLiteral("-shm")), shm);
        } else {
            QCOMPARE(contentOf(moved + QStringLiteral("/inside.txt")), QByteArrayLiteral("kept"));
        }
        QVERIFY(QFileInfo(file).isFile());
        QVERIFY(contentOf(file).startsWith(QByteArrayLiteral("SQLite format 3")));
    }
};

QTEST_GUILESS_MAIN(TestDamagedPreferences)
#include "tst_view_damaged_preferences.moc"
