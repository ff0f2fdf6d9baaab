/*
 * Exercises the SQLite preferences store on real files: typed round trips, file modes, damage,
 * locks held by others, transactions and a writer killed while writing. The cases build their own
 * paths below one temporary folder, and separate connections look at the file or disturb it from
 * outside. The trouble handler is shared by the whole program, so initTestCase() silences it and
 * the case that counts troubles puts a silent one back. The program also has a second mode, in
 * which main() runs an endless writer instead of the tests; the kill case starts itself that way
 * as a child process.
 */
#include "platform/preferences_store.h"
#include "support/disk_faults.h"
#include "support/in_memory_preferences_store.h"
#include "support/sqlite_commits.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

#include <sys/stat.h>

using namespace tavrin;

namespace {
// Gives the nine permission bits, or -1 when stat fails, so a missing file can never match an
// expected mode such as 0600.
int modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return int(st.st_mode & 0777);
}

// Each letter takes two bytes in UTF-8, so this is 40000 bytes, far more than one 4096-byte
// database page. A stored copy has to span many pages.
const QString bigText = QString(20000, u'é');

// An unreadable file and an empty one both give an empty array, so a comparison proves something
// only against expected bytes that are not empty.
QByteArray contentOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the parent folders first, and replaces whatever the file held, because WriteOnly
// truncates it.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

using test::noise;

// Runs an SQL statement on the file through a connection of its own.
bool execOn(const QString& file, const QString& sql) {
    // The inner block ends the life of the query and of the handle before removeDatabase(), since
    // Qt wants no user of a connection left when it is removed. The connection name is fixed, so
    // two calls must not overlap. A failed open and a failed statement both give false.
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("side"));
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec(sql);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("side"));
    return ok;
}

// A full checkpoint run on the file by a connection of its own: true when it completed, that is when no other
// connection held a read or a write open on the file.
bool checkpointCompletes(const QString& file) {
    // No busy timeout is set on this connection, so a checkpoint that meets a reader or writer in
    // its way returns SQLITE_BUSY at once instead of waiting, and the result is false.
    sqlite3* db = nullptr;
    bool completed = false;
    if (sqlite3_open(QFile::encodeName(file).constData(), &db) == SQLITE_OK)
        completed = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) == SQLITE_OK;
    // Also reached when the open failed: SQLite normally hands out a handle even then, and closing
    // a null one does nothing.
    sqlite3_close(db);
    return completed;
}

// Helper mode of this program: writes the entry "loop" again and again until it is killed.
int runWriter(const QString& path) {
    // Each element starts with the number of its round: round 7 writes "7-0-…" up to "7-49-…". The
    // parent process can therefore tell whether a stored list mixes two rounds.
    SqlitePreferencesStore store(path);
    for (qint64 i = 0;; ++i) {
        QStringList list;
        for (int k = 0; k < 50; ++k) list << QStringLiteral("%1-%2-").arg(i).arg(k) + bigText.left(200);
        store.set(QStringLiteral("loop"), list);
        store.set(QStringLiteral("counter"), i);
        // Reported after 21 rounds, counted from 0, so the parent kills the process only once
        // "loop" surely exists. The flush is needed because stdout is buffered in full when it
        // goes to a pipe, and the parent would wait in vain.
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
    // The folder is deleted together with the test object, and with it the databases of all cases.
    QTemporaryDir m_dir;
    // Each name gets a folder of its own, not just a file, so the journal files and the folder's
    // mode belong to one case. Nothing is created here; making the folder is left to the store or
    // to writeFile().
    QString path(const QString& name) const { return m_dir.path() + u'/' + name + QStringLiteral("/prefs.sqlite"); }

private Q_SLOTS:
    void initTestCase() {
        setStoreTroubleHandler([](StoreTrouble) {});  // the troubles of the other cases are not counted
    }

    void typedValuesSurviveReopening_data() {
        QTest::addColumn<PrefValue>("value");
        QTest::newRow("text") << PrefValue(QStringLiteral("Élève « 1 »"));
        QTest::newRow("empty text") << PrefValue(QString());
        QTest::newRow("text of digits stays a text") << PrefValue(QStringLiteral("42"));
        // This is -(2^53 + 1), which no double can hold, so the row fails if an integer passes
        // through a floating-point value on its way.
        QTest::newRow("integer") << PrefValue(qint64(-9007199254740993LL));
        // The sum is 0.30000000000000004 and would come back as 0.3 if it were stored as text with
        // 15 digits.
        QTest::newRow("real") << PrefValue(0.1 + 0.2);
        QTest::newRow("whole real stays real") << PrefValue(3.0);
        QTest::newRow("true") << PrefValue(true);
        QTest::newRow("false") << PrefValue(false);
        // An empty element and one that looks like an encoded list itself: both would be lost or
        // split by a careless join.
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
        // The first store is destroyed by now, so the value can come only from the file.
        SqlitePreferencesStore reopened(file);
        auto got = reopened.get(QStringLiteral("k"));
        QVERIFY(got.has_value());
        // The index tells which kind the variant holds, so 3.0 returned as the integer 3 fails
        // here, before the values are compared.
        QCOMPARE(got->index(), value.index());
        QVERIFY(*got == value);
        // Two writes under one key must leave one entry.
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
        // Both lists are sorted because the order of keys() is not part of what is checked.
        listed.sort();
        QStringList expected = keys;
        expected.sort();
        QCOMPARE(listed, expected);
        // As a LIKE pattern, a_b would also match a%b and A_B, since the underscore stands for any
        // character and case is ignored. Three keys must be left, so removal has to compare
        // exactly. Removing an absent key is not an error.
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
        // The journal files exist only while a connection is open, as the last one to close
        // normally deletes them. Their modes are therefore read while the store is still alive.
        QCOMPARE(modeOf(file + QStringLiteral("-wal")), 0600);
        QCOMPARE(modeOf(file + QStringLiteral("-shm")), 0600);
    }

    void anExistingLooseFileIsMadePrivate() {
        const QString file = path(QStringLiteral("loose"));
        QDir().mkpath(QFileInfo(file).absolutePath());
        ::chmod(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), 0755);
        // A file of zero length is a valid empty database for SQLite, so this case meets only the
        // mode handling and not the handling of damage.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        ::chmod(QFile::encodeName(file).constData(), 0644);
        // The modes were set with chmod to 0755 and 0644, whatever the umask, so the 0700 and 0600
        // found below must come from the store.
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
        // Construction is expected to succeed even here. The error comes with the first use, for a
        // write and for a read alike.
        SqlitePreferencesStore store(blocker + QStringLiteral("/prefs.sqlite"));
        QVERIFY_THROWS_EXCEPTION(StoreError, store.set(QStringLiteral("k"), PrefValue(QStringLiteral("value"))));
        QVERIFY_THROWS_EXCEPTION(StoreError, store.get(QStringLiteral("k")));
    }

    // A damaged file is kept under a new name with its journal files, and the store starts empty and usable.
    void damagedFileIsMovedAside_data() {
        QTest::addColumn<QString>("damage");
        QTest::newRow("random bytes with journal files") << "bytes+journal";
        QTest::newRow("random bytes alone") << "bytes";
        QTest::newRow("folder in its place") << "folder";
        QTest::newRow("damaged table list") << "schema";
    }
    void damagedFileIsMovedAside() {
        QFETCH(QString, damage);
        // The fixed time decides the name of the moved file: 2024-03-04 08:05:09 becomes the
        // suffix 20240304-080509.
        test::FakeClockScope clock(test::utc(2024, 3, 4, 8, 5, 9));
        const QString file = path(QStringLiteral("damaged-") + QString::fromLatin1(QTest::currentDataTag()));
        QByteArray before, wal, shm;
        if (damage == QStringLiteral("folder")) {
            // Writing a file below the database path turns that path itself into a folder.
            writeFile(file + QStringLiteral("/inside.txt"), QByteArrayLiteral("kept"));
        } else if (damage == QStringLiteral("schema")) {
            {
                SqlitePreferencesStore store(file);
                store.set(QStringLiteral("k"), PrefValue(true));
            }
            // A table list that does not parse: SQLite reports the database as malformed.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("schema"));
            db.setDatabaseName(file);
            QVERIFY(db.open());
            {
                QSqlQuery q(db);
                // SQLite refuses a plain UPDATE of sqlite_master unless this is switched on for
                // the connection.
                QVERIFY(q.exec(QStringLiteral("PRAGMA writable_schema=ON")));
                QVERIFY(q.exec(QStringLiteral("UPDATE sqlite_master SET sql = 'CREATE TABLE prefs (' WHERE name = 'prefs'")));
            }
            db.close();
            // Assigning an empty handle drops the last reference to the connection, which must
            // happen before removeDatabase().
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("schema"));
            // Read only after the connection has closed, when the journal has been written back
            // into the file. Taken earlier, the bytes could differ from those the store later
            // moves aside.
            before = contentOf(file);
        } else {
            before = noise(1);
            writeFile(file, before);
            if (damage == QStringLiteral("bytes+journal")) {
                wal = noise(2, 4000);
                shm = noise(3, 32768);
                writeFile(file + QStringLiteral("-wal"), wal);
                writeFile(file + QStringLiteral("-shm"), shm);
            }
        }

        {
            SqlitePreferencesStore store(file);
            // In the schema row "k" was really stored before the damage; it must be absent all the
            // same, because the fresh store takes nothing over from the damaged file.
            QVERIFY(!store.get(QStringLiteral("k")).has_value());
            QVERIFY(store.keys().isEmpty());
            store.set(QStringLiteral("after"), PrefValue(qint64(7)));
            const QString aside = file + QStringLiteral(".damaged-20240304-080509");
            QCOMPARE(store.movedAsidePath(), aside);
            if (damage == QStringLiteral("folder")) {
                QVERIFY(QFileInfo(aside).isDir());
                QCOMPARE(contentOf(aside + QStringLiteral("/inside.txt")), QByteArrayLiteral("kept"));
            } else {
                QCOMPARE(contentOf(aside), before);
            }
            // Only the row that wrote journal files may have them beside the moved copy; for the
            // other rows a -wal file there is an error.
            QCOMPARE(QFileInfo::exists(aside + QStringLiteral("-wal")), !wal.isEmpty());
            if (!wal.isEmpty()) {
                QCOMPARE(contentOf(aside + QStringLiteral("-wal")), wal);
                QCOMPARE(contentOf(aside + QStringLiteral("-shm")), shm);
            }
            QCOMPARE(modeOf(file), 0600);
        }
        SqlitePreferencesStore reopened(file);
        QCOMPARE(reopened.getInt(QStringLiteral("after")), std::optional<qint64>(7));
        // The path tells of a move made by this very object. A later store on the healthy file
        // reports none.
        QVERIFY(reopened.movedAsidePath().isEmpty());

        // Damaged again within the same second: the first copy stays, the second gets a name of its own.
        if (damage == QStringLiteral("bytes")) {
            const QString first = file + QStringLiteral(".damaged-20240304-080509");
            writeFile(first + QStringLiteral("-wal"), QByteArrayLiteral("taken"));  // a name is free only with its journals
            const QByteArray again = noise(4);
            // The object reopened above is still connected to the file, so the bytes are not
            // overwritten in place. The old name is removed and a new file is renamed to it, which
            // leaves that connection on the old file and gives the next store a different one.
            writeFile(file + QStringLiteral(".new"), again);
            QFile::remove(file + QStringLiteral("-wal"));
            QFile::remove(file + QStringLiteral("-shm"));
            QVERIFY(QFile::remove(file));
            QVERIFY(QFile::rename(file + QStringLiteral(".new"), file));
            SqlitePreferencesStore second(file);
            QVERIFY(second.keys().isEmpty());
            // The name with the plain time suffix is taken, so "-2" is added, and the first copy
            // must still hold its original bytes.
            QCOMPARE(second.movedAsidePath(), first + QStringLiteral("-2"));
            QCOMPARE(contentOf(first), before);
            QCOMPARE(contentOf(first + QStringLiteral("-2")), again);
        }
    }

    // Damage met in use by a read or a write (a damaged page behind an intact header, a file cut in the middle of
    // a page): the file goes aside whole and the operation is done on a fresh store, once, with the trouble
    // reported once; a read finds nothing there, a write is kept.
    void damageMetInUseMovesTheFileAside_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("operation");
        // Two kinds of damage times five operations give ten rows, with tags such as "page 2,
        // set".
        for (const char* damage : {"page 2", "cut mid-page"})
            for (const char* operation : {"get", "read", "set", "setEntries", "removeKeys"})
                QTest::addRow("%s, %s", damage, operation) << QString::fromLatin1(damage) << QString::fromLatin1(operation);
    }
    void damageMetInUseMovesTheFileAside() {
        QFETCH(QString, damage);
        QFETCH(QString, operation);
        test::FakeClockScope clock(test::utc(2024, 3, 4, 8, 5, 9));
        const QString file = path(QStringLiteral("in-use-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        {
            SqlitePreferencesStore store(file);
            store.set(QStringLiteral("consent_accepted"), PrefValue(true));
            // Thirty values of 500 two-byte letters are about 30000 bytes, enough to pass the
            // check for more than four pages below.
            for (int i = 0; i < 30; ++i) store.set(QStringLiteral("copy_%1").arg(i), PrefValue(bigText.left(500)));
        }
        QVERIFY(!QFileInfo::exists(file + QStringLiteral("-wal")));  // everything is in the file
        QByteArray bytes = contentOf(file);
        QVERIFY(bytes.size() > 4 * 4096);
        // Page 1, bytes 0 to 4095, stays intact in both cases. Either bytes 4096 to 8191 are
        // replaced, or the file ends at byte 6096, 2000 bytes into page 2.
        if (damage == QStringLiteral("page 2")) bytes.replace(4096, 4096, noise(7, 4096));
        else bytes.truncate(4096 + 2000);
        writeFile(file, bytes);

        std::vector<StoreTrouble> troubles;
        // The handler refers to the local vector, so a silent handler takes its place below,
        // before the vector goes out of scope.
        setStoreTroubleHandler([&troubles](StoreTrouble t) { troubles.push_back(t); });
        {
            SqlitePreferencesStore store(file);
            if (operation == QStringLiteral("get")) {
                QVERIFY(!store.get(QStringLiteral("consent_accepted")).has_value());
            } else if (operation == QStringLiteral("read")) {
                // The callbacks stay empty because only the result counts: false, as for a key
                // that was never there.
                QVERIFY(!store.read(QStringLiteral("copy_3"), [](std::string_view) {}, [](const PrefValue&) {}));
            } else if (operation == QStringLiteral("set")) {
                store.set(QStringLiteral("consent_accepted"), PrefValue(false));
            } else if (operation == QStringLiteral("setEntries")) {
                store.setEntries({{QStringLiteral("copy_3"), PrefValue(QStringLiteral("x"))},
                                  {QStringLiteral("copy_3_date"), PrefValue(QStringLiteral("y"))}});
            } else {
                store.removeKeys({QStringLiteral("copy_3"), QStringLiteral("copy_4")});
            }
            const QString aside = file + QStringLiteral(".damaged-20240304-080509");
            QCOMPARE(store.movedAsidePath(), aside);
            // The moved copy must equal the damaged bytes exactly, so the store may not have
            // written to the file before moving it.
            QCOMPARE(contentOf(aside), bytes);
            QVERIFY(troubles == std::vector<StoreTrouble>{StoreTrouble::MovedAside});
            // Each key exists only if the operation of this row wrote it. In the rows for get,
            // read and removeKeys both are absent, although the old file held them.
            QCOMPARE(store.getString(QStringLiteral("copy_3")).has_value(), operation == QStringLiteral("setEntries"));
            QCOMPARE(store.getBool(QStringLiteral("consent_accepted")).has_value(), operation == QStringLiteral("set"));
            store.set(QStringLiteral("after"), PrefValue(qint64(7)));
        }
        setStoreTroubleHandler([](StoreTrouble) {});
        SqlitePreferencesStore reopened(file);
        QCOMPARE(reopened.getInt(QStringLiteral("after")), std::optional<qint64>(7));
        QVERIFY(reopened.movedAsidePath().isEmpty());
        // Checked after the store has closed, so neither the later write of "after" nor the
        // closing may have reported a second trouble.
        QVERIFY(troubles.size() == 1);
    }

    // Another program in the middle of a write: the store's writes never wait for its lock. They read back at
    // once, and reach the file in their order once the lock is gone, or when the store closes.
    void writesOutwaitAnotherProgramsLock() {
        const QString file = path(QStringLiteral("locked"));
        auto store = std::make_unique<SqlitePreferencesStore>(file);
        store->set(QStringLiteral("k"), PrefValue(QStringLiteral("before")));
        store->set(QStringLiteral("gone"), PrefValue(true));
        const QByteArray copy = QStringLiteral("[\"Élève\"]").toUtf8();
        {
            test::SideLock side(file, test::SideLock::Write);
            QVERIFY(side.held());
            store->set(QStringLiteral("k"), PrefValue(QStringLiteral("during 1")));
            store->setEntries({{QStringLiteral("k"), PrefValue(QStringLiteral("during 2"))},
                              {QStringLiteral("copy"), std::string_view(copy.constData(), std::size_t(copy.size()))}});
            store->remove(QStringLiteral("gone"));
            // Three calls wait, not four entries: setEntries() counts as one write although it
            // carries two.
            QCOMPARE(store->waitingWrites(), 3);
            // Reads have to put the waiting writes over what the file holds. "k" was set twice and
            // the later value wins, and "gone" is hidden although its row is still in the file.
            QCOMPARE(store->getString(QStringLiteral("k")), std::optional<QString>(QStringLiteral("during 2")));
            QVERIFY(!store->get(QStringLiteral("gone")).has_value());
            QByteArray back;
            QVERIFY(store->read(QStringLiteral("copy"), [&back](std::string_view t) { back = QByteArray(t.data(), qsizetype(t.size())); },
                               [](const PrefValue&) {}));
            QCOMPARE(back, copy);
            QStringList keys = store->keys();
            keys.sort();
            QCOMPARE(keys, (QStringList{QStringLiteral("copy"), QStringLiteral("k")}));
            // Nothing reached the file yet.
            SqlitePreferencesStore other(file);
            // With a WAL journal a reader is not blocked by a writer, so a second store can read
            // during the lock. It sees the last committed value.
            QCOMPARE(other.getString(QStringLiteral("k")), std::optional<QString>(QStringLiteral("before")));
        }
        // QTRY_COMPARE runs the event loop until the count is 0 or its time is up. The test makes
        // no further write, so the store has to try again by itself.
        QTRY_COMPARE(store->waitingWrites(), 0);
        {
            SqlitePreferencesStore other(file);
            QCOMPARE(other.getString(QStringLiteral("k")), std::optional<QString>(QStringLiteral("during 2")));
            QCOMPARE(other.getString(QStringLiteral("copy")), std::optional<QString>(QStringLiteral("[\"Élève\"]")));
            QVERIFY(!other.get(QStringLiteral("gone")).has_value());
            QVERIFY(other.get(QStringLiteral("side")).has_value());  // the other program's write is kept too
        }
        {
            test::SideLock side(file, test::SideLock::Write);
            QVERIFY(side.held());
            store->set(QStringLiteral("last"), PrefValue(true));
            QCOMPARE(store->waitingWrites(), 1);
        }
        // The new store is built before the assignment destroys the old one, and the old one
        // writes "last" as it closes. The read below comes after both, so it must find the entry.
        store = std::make_unique<SqlitePreferencesStore>(file);  // closing the first writes what still waits
        QCOMPARE(store->getBool(QStringLiteral("last")), std::optional<bool>(true));
    }

    // Many keys go in one commit; a failure in the middle removes none of them.
    void removeKeysIsOneTransaction() {
        const QString file = path(QStringLiteral("remove-keys"));
        SqlitePreferencesStore store(file);
        QStringList doomed;
        for (int i = 0; i < 400; ++i) doomed << QStringLiteral("copy_%1").arg(i);
        for (const QString& k : doomed) store.set(k, PrefValue(bigText.left(100)));
        store.set(QStringLiteral("kept"), PrefValue(true));

        // A key that refuses to go, in the middle of the list.
        QVERIFY(execOn(file, QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON prefs WHEN old.key = 'copy_200' "
                                            "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        {
            test::CommitCounter commits(file);
            QVERIFY(commits.attached());
            // RAISE(ABORT) undoes only the failing statement and leaves the transaction open. Keys
            // deleted by earlier statements come back only if the store rolls back itself.
            QVERIFY_THROWS_EXCEPTION(StoreError, store.removeKeys(doomed + QStringList{QStringLiteral("absent")}));
            QCOMPARE(commits.count(), 0);
        }
        // The 400 copies and "kept" are all still there.
        QCOMPARE(store.keys().size(), 401);
        QVERIFY(store.get(QStringLiteral("copy_0")).has_value());

        // Run before the next counter is created, so the commit made by dropping the trigger is
        // not counted.
        QVERIFY(execOn(file, QStringLiteral("DROP TRIGGER refuse")));
        {
            test::CommitCounter commits(file);
            QVERIFY(commits.attached());
            // The absent key at the end neither fails the call nor costs a commit of its own.
            store.removeKeys(doomed + QStringList{QStringLiteral("absent")});
            QCOMPARE(commits.count(), 1);
        }
        QCOMPARE(store.keys(), QStringList{QStringLiteral("kept")});
        // An empty list is accepted and must not be taken to mean every key.
        store.removeKeys({});
        QCOMPARE(store.getBool(QStringLiteral("kept")), std::optional<bool>(true));
    }

    // Entries written together go in one commit, a text given as UTF-8 reads back as the same text, and a
    // failure on any entry writes none of them.
    void setEntriesIsOneTransaction() {
        const QString file = path(QStringLiteral("set-entries"));
        SqlitePreferencesStore store(file);
        // These two entries exist beforehand, so the call below replaces some rows and adds others
        // in the same commit.
        store.set(QStringLiteral("copy"), PrefValue(QStringLiteral("ancienne")));
        store.set(QStringLiteral("copy_date"), PrefValue(QStringLiteral("hier")));
        // Holds quotes, letters of two and three bytes and an emoji, which is a surrogate pair in
        // QString and four bytes in UTF-8. The long tail makes the text larger than a page.
        const QString text = QStringLiteral("[\"Élève « 1 » — 5 €\", \"\U0001F600\"]") + bigText;
        const QByteArray utf8 = text.toUtf8();
        {
            test::CommitCounter commits(file);
            QVERIFY(commits.attached());
            // An entry takes either a typed value or a view of UTF-8 bytes. An empty view is
            // stored as an empty text and not left out, as the check of "empty" below shows.
            store.setEntries({{QStringLiteral("copy"), std::string_view(utf8.constData(), std::size_t(utf8.size()))},
                              {QStringLiteral("copy_date"), PrefValue(QStringLiteral("aujourd'hui"))},
                              {QStringLiteral("count"), PrefValue(qint64(3))},
                              {QStringLiteral("list"), PrefValue(QStringList{QStringLiteral("a"), QString()})},
                              {QStringLiteral("empty"), std::string_view()}});
            QCOMPARE(commits.count(), 1);
        }
        QCOMPARE(store.getString(QStringLiteral("copy")), std::optional<QString>(text));
        QCOMPARE(store.getString(QStringLiteral("copy_date")), std::optional<QString>(QStringLiteral("aujourd'hui")));
        QCOMPARE(store.getInt(QStringLiteral("count")), std::optional<qint64>(3));
        QCOMPARE(store.getStringList(QStringLiteral("list")), std::optional<QStringList>(QStringList{QStringLiteral("a"), QString()}));
        QCOMPARE(store.getString(QStringLiteral("empty")), std::optional<QString>(QString()));

        // read(): a text as its UTF-8 bytes, another kind as get() gives it, nothing for an absent key.
        QByteArray back;
        std::optional<PrefValue> other;
        // The bytes are copied inside the callback, so nothing here depends on how long the view
        // stays valid.
        const auto onText = [&back](std::string_view t) { back = QByteArray(t.data(), qsizetype(t.size())); };
        const auto onOther = [&other](const PrefValue& v) { other = v; };
        QVERIFY(store.read(QStringLiteral("copy"), onText, onOther));
        QCOMPARE(back, utf8);
        // Only one of the two callbacks may run: a text goes to the first, and the second must not
        // have been called.
        QVERIFY(!other);
        QVERIFY(store.read(QStringLiteral("count"), onText, onOther));
        QCOMPARE(other, std::optional<PrefValue>(PrefValue(qint64(3))));
        QVERIFY(!store.read(QStringLiteral("absent"), onText, onOther));

        QVERIFY(execOn(file, QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON prefs WHEN old.key = 'copy_date' "
                                            "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        {
            test::CommitCounter commits(file);
            // The trigger fires on UPDATE, so it is met only if the store changes an existing row
            // in place; a row replaced by delete and insert would pass it by. The refused entry is
            // the second one, and "copy" must still keep its old text.
            QVERIFY_THROWS_EXCEPTION(StoreError, store.setEntries({{QStringLiteral("copy"), PrefValue(QStringLiteral("nouvelle"))},
                                                                   {QStringLiteral("copy_date"), PrefValue(QStringLiteral("demain"))}}));
            QCOMPARE(commits.count(), 0);
        }
        QCOMPARE(store.getString(QStringLiteral("copy")), std::optional<QString>(text));
        QCOMPARE(store.getString(QStringLiteral("copy_date")), std::optional<QString>(QStringLiteral("aujourd'hui")));
        // The store is usable after the failed write.
        store.set(QStringLiteral("after"), PrefValue(true));
        QCOMPARE(store.getBool(QStringLiteral("after")), std::optional<bool>(true));
    }

    // Between its calls the store holds nothing open on the file (another program's full checkpoint completes):
    // after a write, a read that found its entry, one that found nothing, a removal and a refused write.
    void nothingStaysOpenBetweenCalls() {
        const QString file = path(QStringLiteral("between-calls"));
        SqlitePreferencesStore store(file);
        store.setEntries({{QStringLiteral("copy"), PrefValue(bigText)}, {QStringLiteral("copy_date"), PrefValue(QStringLiteral("hier"))}});
        QVERIFY(checkpointCompletes(file));
        QByteArray back;
        const auto onText = [&back](std::string_view t) { back = QByteArray(t.data(), qsizetype(t.size())); };
        // A SELECT that has delivered its row but is not reset keeps its read transaction open.
        // The checkpoint after it fails if the store leaves the statement like that.
        QVERIFY(store.read(QStringLiteral("copy"), onText, [](const PrefValue&) {}));
        QCOMPARE(back, bigText.toUtf8());
        QVERIFY(checkpointCompletes(file));
        QVERIFY(!store.read(QStringLiteral("absent"), onText, [](const PrefValue&) {}));
        QVERIFY(checkpointCompletes(file));
        store.remove(QStringLiteral("copy"));
        QVERIFY(checkpointCompletes(file));
        QVERIFY(execOn(file, QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON prefs WHEN old.key = 'copy_date' "
                                            "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        // After the refusal the store must have ended its transaction, or the write lock it still
        // held would stop the checkpoint that follows.
        QVERIFY_THROWS_EXCEPTION(StoreError, store.set(QStringLiteral("copy_date"), PrefValue(QStringLiteral("demain"))));
        QVERIFY(checkpointCompletes(file));
        QCOMPARE(store.getString(QStringLiteral("copy_date")), std::optional<QString>(QStringLiteral("hier")));
        QVERIFY(!store.get(QStringLiteral("copy")).has_value());
    }

    // A writer killed in the middle of its writes leaves every other entry readable and intact.
    void killedWriterLeavesOtherEntries() {
        const QString file = path(QStringLiteral("killed"));
        {
            SqlitePreferencesStore store(file);
            // The lengths run from 0 to 4950 letters, so the entries include an empty text and
            // texts too long for one page.
            for (int i = 0; i < 100; ++i) store.set(QStringLiteral("keep%1").arg(i), PrefValue(bigText.left(i * 50)));
            store.set(QStringLiteral("flag"), PrefValue(true));
        }
        // The rounds share one file, so the second and third start from what the previous kill
        // left behind.
        for (int round = 0; round < 3; ++round) {
            QProcess child;
            // Error output goes straight to the test's own, so the wait for readable data below
            // can end only on the "writing" line.
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--prefs-writer"), file});
            QVERIFY(child.waitForStarted());
            QVERIFY(child.waitForReadyRead(20000));
            // Waits 30, 70 and 110 milliseconds, so the kill falls at different moments of the
            // writer's loop.
            QTest::qWait(30 + round * 40);
            child.kill();  // SIGKILL
            QVERIFY(child.waitForFinished());
            // Shows that the child was really killed while running and did not end by itself.
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);

            SqlitePreferencesStore store(file);
            for (int i = 0; i < 100; ++i)
                QCOMPARE(store.getString(QStringLiteral("keep%1").arg(i)), std::optional<QString>(bigText.left(i * 50)));
            QCOMPARE(store.getBool(QStringLiteral("flag")), std::optional<bool>(true));
            // The entry being written holds one whole value: 50 elements of one round.
            auto list = store.getStringList(QStringLiteral("loop"));
            QVERIFY(list.has_value());
            QCOMPARE(list->size(), 50);
            // The part before the first hyphen is the round number, "57" for "57-3-…". All 50
            // elements must share it, or the list would be a mix of two writes.
            const QString round0 = list->first().section(u'-', 0, 0);
            for (const QString& e : *list) QCOMPARE(e.section(u'-', 0, 0), round0);
            // The file must also accept new writes after the kill, not just be readable.
            store.set(QStringLiteral("after"), PrefValue(qint64(round)));
            QCOMPARE(store.getInt(QStringLiteral("after")), std::optional<qint64>(round));
        }
        // SQLite's own check of the file.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(file);
        QVERIFY(db.open());
        {
            // The query lives in a block of its own so that it is gone before the connection is
            // closed and removed.
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("PRAGMA integrity_check")));
            QVERIFY(q.next());
            // When SQLite finds no damage, integrity_check returns a single row with this word;
            // otherwise its rows describe the errors.
            QCOMPARE(q.value(0).toString(), QStringLiteral("ok"));
        }
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
    }

    void appStoreLivesInTheAppDataFolder() {
        // Only the file name is checked, since the folder before it depends on the user and the
        // system.
        QVERIFY(defaultPreferencesPath().endsWith(QStringLiteral("/preferences.sqlite")));
        auto fake = std::make_shared<InMemoryPreferencesStore>();
        // With the fake in place, preferences() must write to it, so this case leaves the user's
        // real preferences alone. The null at the end keeps the fake from staying behind.
        setPreferencesForTesting(fake);
        preferences().set(QStringLiteral("x"), PrefValue(qint64(3)));
        QCOMPARE(fake->getInt(QStringLiteral("x")), std::optional<qint64>(3));
        setPreferencesForTesting(nullptr);
    }
};

int main(int argc, char** argv) {
    // Handled before QTest sees the arguments, because it would refuse an option it does not know.
    // This second mode is also why the file has its own main() instead of the QTest macro.
    if (argc == 3 && qstrcmp(argv[1], "--prefs-writer") == 0) {
        QCoreApplication app(argc, argv);
        // The writer loops without end, so this process stops only when the parent kills it.
        return runWriter(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    TestPreferencesStore t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_preferences_store.moc"
