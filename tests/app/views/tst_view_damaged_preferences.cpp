// The whole program, started over a damaged preferences file or an unlucky data folder. Damage (noise, a folder
// in the file's place, a damaged page behind an intact header, a file cut in the middle of a page): the program
// shows its first frame, the damaged file is kept untouched under a new name, and the lasting notice says what
// was lost. A data folder that cannot keep anything (blocked, on a full disk, read-only, or its file locked by
// another program): the program shows its first frame on a store kept in memory, the lasting notice says that
// nothing will be kept, and the reason goes to standard error. With nothing to show (no environment file) it
// ends at once with status 1 and its reason. It never hangs without a window.
#include "platform/preferences_store.h"
#include "support/disk_faults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tavrin;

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

// A store as a returning user leaves it: the consent given and a few offline copies, all in the file.
void writeStore(const QString& file) {
    SqlitePreferencesStore store(file);
    store.set(QStringLiteral("consent_accepted"), PrefValue(true));
    for (int i = 0; i < 30; ++i) store.set(QStringLiteral("copy_%1").arg(i), PrefValue(QString(500, u'é')));
}

const QString kLost = QStringLiteral("Les données enregistrées sur cet appareil étaient endommagées et ont été mises de "
                                     "côté : votre consentement et les copies hors ligne ont été perdus.");
QString kept(const char* why) {
    return QStringLiteral("Le stockage local est indisponible (") + QString::fromUtf8(why) +
           QStringLiteral(") : l'application fonctionne, mais rien ne sera conservé après sa fermeture.");
}

}  // namespace

class TestDamagedPreferences : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsOverADamagedStore_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("notice");  // the lasting notice over the first page
        QTest::newRow("random bytes with journal files") << "bytes" << 0 << kLost;
        QTest::newRow("folder in the file's place") << "folder" << 0 << kLost;
        QTest::newRow("damaged page 2, header intact") << "page 2" << 0 << kLost;
        QTest::newRow("cut mid-page") << "cut" << 0 << kLost;
        QTest::newRow("data folder blocked") << "blocked" << 0 << kept("le dossier des données est inaccessible");
        QTest::newRow("full disk") << "full" << 0 << kept("le disque est plein");
        QTest::newRow("read-only folder") << "read-only" << 0 << kept("le dossier des données est en lecture seule");
        QTest::newRow("locked by another program") << "locked" << 0
                                                   << kept("les données sont verrouillées par un autre programme");
        QTest::newRow("no environment file") << "no env" << 1 << QString();
    }
    void startsOverADamagedStore() {
        QFETCH(QString, damage);
        QFETCH(int, exitCode);
        QFETCH(QString, notice);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        if (damage != QStringLiteral("no env"))
            writeFile(dir.path() + QStringLiteral("/assets/.env"),
                      QByteArrayLiteral("SUPABASE_URL=http://127.0.0.1:9\nSUPABASE_ANON_KEY=public-key\n"));
        const QString dataHome = dir.path() + QStringLiteral("/data");
        const QString appData = dataHome + QStringLiteral("/tavrinapp/tavrinapp_ostra");
        const QString file = appData + QStringLiteral("/preferences.sqlite");
        const bool damaged = notice == kLost;
        std::unique_ptr<test::SmallDisk> disk;
        std::unique_ptr<test::SideLock> lock;
        QByteArray bytes;
        const QByteArray wal = test::noise(2, 4000), shm = test::noise(3, 32768);
        if (damage == QStringLiteral("bytes")) {
            bytes = test::noise(1);
            writeFile(file, bytes);
            writeFile(file + QStringLiteral("-wal"), wal);
            writeFile(file + QStringLiteral("-shm"), shm);
        } else if (damage == QStringLiteral("folder")) {
            writeFile(file + QStringLiteral("/inside.txt"), QByteArrayLiteral("kept"));
        } else if (damage == QStringLiteral("page 2") || damage == QStringLiteral("cut")) {
            QDir().mkpath(appData);
            writeStore(file);
            bytes = contentOf(file);
            QVERIFY(bytes.size() > 4 * 4096);
            if (damage == QStringLiteral("page 2")) bytes.replace(4096, 4096, test::noise(7, 4096));
            else bytes.truncate(4096 + 2000);
            writeFile(file, bytes);
        } else if (damage == QStringLiteral("blocked")) {
            writeFile(appData, QByteArrayLiteral("a file where the app's folder goes"));  // nothing can be made there
        } else if (damage == QStringLiteral("full") || damage == QStringLiteral("read-only")) {
            disk = std::make_unique<test::SmallDisk>(dataHome, 512 * 1024);
            if (!disk->ok()) QSKIP("a small disk cannot be mounted here (it takes root)");
            if (damage == QStringLiteral("full")) {
                QVERIFY(disk->fill());
            } else {
                QDir().mkpath(appData);
                writeStore(file);
                QVERIFY(disk->makeReadOnly());
            }
        } else if (damage == QStringLiteral("locked")) {
            QDir().mkpath(appData);
            writeStore(file);
            lock = std::make_unique<test::SideLock>(file, test::SideLock::Exclusive);
            QVERIFY(lock->held());
        }
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TAVRIN_ASSET_DIR"), dir.path() + QStringLiteral("/assets"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
        env.insert(QStringLiteral("TAVRIN_BENCH_FIRST_FRAME"), QStringLiteral("1"));
        env.insert(QStringLiteral("TAVRIN_BENCH_NOTICE"), QStringLiteral("1"));
        env.insert(QStringLiteral("TAVRIN_BENCH_QUIT"), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(TAVRIN_PROGRAM), {});
        QVERIFY(program.waitForStarted());
        const bool ended = program.waitForFinished(60000);
        if (!ended) program.kill();
        program.waitForFinished();
        const QString out = QString::fromUtf8(program.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(program.readAllStandardError());
        QVERIFY2(ended, qPrintable(QStringLiteral("the program never ended; it printed: ") + err));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == exitCode, qPrintable(err));

        if (exitCode != 0) {
            QVERIFY(!out.contains(QStringLiteral("tavrin-bench first-frame")));
            QVERIFY2(err.contains(QStringLiteral("tavrinapp_ostra: cannot read the environment file")), qPrintable(err));
            return;
        }
        QVERIFY2(out.contains(QStringLiteral("tavrin-bench first-frame label=")), qPrintable(out + err));
        QVERIFY2(out.contains(QStringLiteral("tavrin-bench notice text=") + notice + u'\n'), qPrintable(out + err));

        if (!damaged) {
            // Kept in memory: the reason on standard error, and nothing written or moved aside.
            QVERIFY2(err.contains(QStringLiteral("keeps its preferences in memory only")), qPrintable(err));
            lock.reset();
            QVERIFY(QDir(appData).entryList({QStringLiteral("*.damaged-*")}, QDir::AllEntries).isEmpty());
            if (damage == QStringLiteral("full")) QVERIFY(contentOf(file).isEmpty());
            if (damage == QStringLiteral("blocked"))
                QCOMPARE(contentOf(appData), QByteArrayLiteral("a file where the app's folder goes"));
            if (damage == QStringLiteral("read-only")) QVERIFY(disk->makeWritable());
            if (damage == QStringLiteral("locked") || damage == QStringLiteral("read-only"))
                QCOMPARE(SqlitePreferencesStore(file).getBool(QStringLiteral("consent_accepted")), std::optional<bool>(true));
            return;
        }
        QVERIFY2(err.contains(QStringLiteral("could not be read")), qPrintable(err));
        // The damaged file is still there, under its new name; a fresh store took its place.
        const QStringList aside = QDir(appData).entryList({QStringLiteral("preferences.sqlite.damaged-*")},
                                                          QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        QVERIFY2(aside.size() == (damage == QStringLiteral("bytes") ? 3 : 1), qPrintable(aside.join(u' ')));
        const QString moved = appData + u'/' + aside.constFirst();
        QVERIFY2(err.contains(moved), qPrintable(err));
        if (damage == QStringLiteral("folder")) {
            QCOMPARE(contentOf(moved + QStringLiteral("/inside.txt")), QByteArrayLiteral("kept"));
        } else {
            QCOMPARE(contentOf(moved), bytes);
        }
        if (damage == QStringLiteral("bytes")) {
            QCOMPARE(contentOf(moved + QStringLiteral("-wal")), wal);
            QCOMPARE(contentOf(moved + QStringLiteral("-shm")), shm);
        }
        QVERIFY(QFileInfo(file).isFile());
        QVERIFY(contentOf(file).startsWith(QByteArrayLiteral("SQLite format 3")));
    }
};

QTEST_GUILESS_MAIN(TestDamagedPreferences)
#include "tst_view_damaged_preferences.moc"
