#include "platform/preferences_store.h"
#include "support/in_memory_preferences_store.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace tavrin;

namespace {
int modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return int(st.st_mode & 0777);
}

const QString bigText = QString(20000, u'é');

// Helper mode of this program: writes the entry "loop" again and again until it is killed.
int runWriter(const QString& path) {
    SqlitePreferencesStore store(path);
    for (qint64 i = 0;; ++i) {
        QStringList list;
        for (int k = 0; k < 50; ++k) list << QStringLiteral("%1-%2-").arg(i).arg(k) + bigText.left(200);
        store.set(QStringLiteral("loop"), list);
        store.set(QStringLiteral("counter"), i);
        if (i == 20) {
            fputs("writing\n", stdout);
            fflush(stdout);
        }
    }
}
}  // namespace

class TestPreferencesStore : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.path() + u'/' + name + QStringLiteral("/prefs.sqlite"); }

private Q_SLOTS:
    void typedValuesSurviveReopening_data() {
        QTest::addColumn<PrefValue>("value");
        QTest::newRow("text") << PrefValue(QStringLiteral("Élève « 1 »"));
        QTest::newRow("empty text") << PrefValue(QString());
        QTest::newRow("text of digits stays a text") << PrefValue(QStringLiteral("42"));
        QTest::newRow("integer") << PrefValue(qint64(-9007199254740993LL));
        QTest::newRow("real") << PrefValue(0.1 + 0.2);
        QTest::newRow("whole real stays real") << PrefValue(3.0);
        QTest::newRow("true") << PrefValue(true);
        QTest::newRow("false") << PrefValue(false);
        QTest::newRow("list") << PrefValue(QStringList{QStringLiteral("a"), QString(), QStringLiteral("[\"x\"]")});
        QTest::newRow("empty list") << PrefValue(QStringList{});
        QTest::newRow("big text") << PrefValue(bigText);
    }
    void typedValuesSurviveReopening() {
        QFETCH(PrefValue, value);
        const QString file = path(QString::fromLatin1(QTest::currentDataTag()));
        {
            SqlitePreferencesStore store(file);
            store.set(QStringLiteral("k"), PrefValue(qint64(1)));  // replaced by a value of another kind
            store.set(QStringLiteral("k"), value);
        }
        SqlitePreferencesStore reopened(file);
        auto got = reopened.get(QStringLiteral("k"));
        QVERIFY(got.has_value());
        QCOMPARE(got->index(), value.index());
        QVERIFY(*got == value);
        QCOMPARE(reopened.keys(), QStringList{QStringLiteral("k")});
    }

    void keysListAndRemove() {
        SqlitePreferencesStore store(path(QStringLiteral("keys")));
        QVERIFY(store.keys().isEmpty());
        QVERIFY(!store.get(QStringLiteral("absent")).has_value());
        // Keys with SQL wildcards and quotes are keys like any other.
        const QStringList keys{QStringLiteral("a_b"), QStringLiteral("a%b"), QStringLiteral("it's"),
                               QStringLiteral("A_B")};
        for (const QString& k : keys) store.set(k, PrefValue(k));
        QStringList listed = store.keys();
        listed.sort();
        QStringList expected = keys;
        expected.sort();
        QCOMPARE(listed, expected);
        store.remove(QStringLiteral("a_b"));
        store.remove(QStringLiteral("never there"));
        QVERIFY(!store.get(QStringLiteral("a_b")).has_value());
        QCOMPARE(store.getString(QStringLiteral("A_B")), std::optional<QString>(QStringLiteral("A_B")));
        QCOMPARE(store.keys().size(), 3);
        // Typed readers give nothing for another kind.
        QVERIFY(!store.getBool(QStringLiteral("a%b")).has_value());
        QVERIFY(!store.getInt(QStringLiteral("a%b")).has_value());
    }

    void fileAndFolderArePrivate() {
        const QString file = path(QStringLiteral("private"));
        SqlitePreferencesStore store(file);
        store.set(QStringLiteral("secret"), PrefValue(QStringLiteral("v")));
        QCOMPARE(modeOf(QFileInfo(file).absolutePath()), 0700);
        QCOMPARE(modeOf(file), 0600);
        QVERIFY(QFileInfo::exists(file + QStringLiteral("-wal")));  // WAL journal in use
        QCOMPARE(modeOf(file + QStringLiteral("-wal")), 0600);
        QCOMPARE(modeOf(file + QStringLiteral("-shm")), 0600);
    }

    void anExistingLooseFileIsMadePrivate() {
        const QString file = path(QStringLiteral("loose"));
        QDir().mkpath(QFileInfo(file).absolutePath());
        ::chmod(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), 0755);
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        ::chmod(QFile::encodeName(file).constData(), 0644);
        SqlitePreferencesStore store(file);
        store.set(QStringLiteral("k"), PrefValue(true));
        QCOMPARE(modeOf(file), 0600);
        QCOMPARE(modeOf(QFileInfo(file).absolutePath()), 0700);
    }

    void unopenableStoreThrows() {
        // The folder's place is taken by a file: nothing can be created there.
        const QString blocker = m_dir.path() + QStringLiteral("/blocker");
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        SqlitePreferencesStore store(blocker + QStringLiteral("/prefs.sqlite"));
        QVERIFY_THROWS_EXCEPTION(StoreError, store.set(QStringLiteral("k"), PrefValue(QStringLiteral("value"))));
        QVERIFY_THROWS_EXCEPTION(StoreError, store.get(QStringLiteral("k")));
    }

    // A writer killed in the middle of its writes leaves every other entry readable and intact.
    void killedWriterLeavesOtherEntries() {
        const QString file = path(QStringLiteral("killed"));
        {
            SqlitePreferencesStore store(file);
            for (int i = 0; i < 100; ++i) store.set(QStringLiteral("keep%1").arg(i), PrefValue(bigText.left(i * 50)));
            store.set(QStringLiteral("flag"), PrefValue(true));
        }
        for (int round = 0; round < 3; ++round) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--prefs-writer"), file});
            QVERIFY(child.waitForStarted());
            QVERIFY(child.waitForReadyRead(20000));
            QTest::qWait(30 + round * 40);
            child.kill();  // SIGKILL
            QVERIFY(child.waitForFinished());
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);

            SqlitePreferencesStore store(file);
            for (int i = 0; i < 100; ++i)
                QCOMPARE(store.getString(QStringLiteral("keep%1").arg(i)), std::optional<QString>(bigText.left(i * 50)));
            QCOMPARE(store.getBool(QStringLiteral("flag")), std::optional<bool>(true));
            // The entry being written holds one whole value: 50 elements of one round.
            auto list = store.getStringList(QStringLiteral("loop"));
            QVERIFY(list.has_value());
            QCOMPARE(list->size(), 50);
            const QString round0 = list->first().section(u'-', 0, 0);
            for (const QString& e : *list) QCOMPARE(e.section(u'-', 0, 0), round0);
            store.set(QStringLiteral("after"), PrefValue(qint64(round)));
            QCOMPARE(store.getInt(QStringLiteral("after")), std::optional<qint64>(round));
        }
        // SQLite's own check of the file.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(file);
        QVERIFY(db.open());
        {
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("PRAGMA integrity_check")));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("ok"));
        }
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
    }

    void appStoreLivesInTheAppDataFolder() {
        QVERIFY(defaultPreferencesPath().endsWith(QStringLiteral("/preferences.sqlite")));
        auto fake = std::make_shared<InMemoryPreferencesStore>();
        setPreferencesForTesting(fake);
        preferences().set(QStringLiteral("x"), PrefValue(qint64(3)));
        QCOMPARE(fake->getInt(QStringLiteral("x")), std::optional<qint64>(3));
        setPreferencesForTesting(nullptr);
    }
};

int main(int argc, char** argv) {
    if (argc == 3 && qstrcmp(argv[1], "--prefs-writer") == 0) {
        QCoreApplication app(argc, argv);
        return runWriter(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    TestPreferencesStore t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_preferences_store.moc"
