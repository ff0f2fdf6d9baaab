#pragma once
// The preferences store: typed key-value entries that outlive the process.
#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class QSqlError;
class QTimer;

namespace tavrin {

// text, integer, real, flag, list of texts
using PrefValue = std::variant<QString, qint64, double, bool, QStringList>;

// A failure of the store (cannot open, cannot write). Its message never holds a stored value.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the person must be told about the app's store: the file was damaged and moved aside (what it held is
// gone), or the file cannot be used at all, and this run keeps its preferences in memory only (the disk is
// full, the folder is read-only, another program holds the file locked, or the folder cannot be reached).
enum class StoreTrouble { MovedAside, Full, ReadOnly, Locked, Unreachable };

// The store's file cannot be opened and written (not damage: the file is fine, the disk or folder is not).
class StoreUnavailable : public StoreError {
public:
    StoreUnavailable(const std::string& message, StoreTrouble why) : StoreError(message), m_why(why) {}
    StoreTrouble why() const { return m_why; }

private:
    StoreTrouble m_why;
};

class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;
    // Nothing when the key is absent. Throws StoreError when the store cannot be read.
    virtual std::optional<PrefValue> get(const QString& key) = 0;
    // One write is one transaction: either the new value is stored or the old one stays. Throws StoreError.
    virtual void set(const QString& key, const PrefValue& value) = 0;
    // Removing an absent key is not an error. Throws StoreError.
    virtual void remove(const QString& key) = 0;
    // Removes every listed key in one transaction: all of them go, or (on a failure) none. Absent keys are
    // not an error. Throws StoreError.
    virtual void removeKeys(const QStringList& keys) = 0;
    // Every stored key (no particular order). Throws StoreError.
    virtual QStringList keys() = 0;

    // One entry of a write of several: a value, or a text given as its UTF-8 bytes (a large JSON text is
    // written without a copy in another encoding; the bytes must stay valid during the call).
    struct Entry {
        QString key;
        std::variant<PrefValue, std::string_view> value;
    };
    // Writes the entries in order. The SQLite store writes them in one transaction (one commit): all of them
    // or, on a failure, none. This default writes them one by one with set(), stopping at the first
    // failure. Throws StoreError.
    virtual void setEntries(const std::vector<Entry>& entries);
    // Reads an entry without converting its text: a text goes to `onText` as its UTF-8 bytes (valid only
    // during the call), an entry of any other kind to `onOther` as get() gives it. False when get() would
    // give nothing. Throws StoreError.
    virtual bool read(const QString& key, const std::function<void(std::string_view)>& onText,
                      const std::function<void(const PrefValue&)>& onOther);

    // Typed readers: nothing when absent or of another kind.
    std::optional<QString> getString(const QString& key);
    std::optional<qint64> getInt(const QString& key);
    std::optional<double> getDouble(const QString& key);
    std::optional<bool> getBool(const QString& key);
    std::optional<QStringList> getStringList(const QString& key);
};

// Entries in memory, for this run only.
class MemoryPreferencesStore : public PreferencesStore {
public:
    std::optional<PrefValue> get(const QString& key) override;
    void set(const QString& key, const PrefValue& value) override;
    void remove(const QString& key) override;
    void removeKeys(const QStringList& keys) override;
    QStringList keys() override;

    QHash<QString, PrefValue> entries;
};

// The store over SQLite (WAL journal) in one file. The folder is made private to the user (0700) and the
// file (and its journal files) are 0600. Opened on first use; a failure to open throws StoreError then.
// A damaged file (not a database, a damaged database, or a folder in its place) is kept: it is moved aside
// with its journal files to "<file>.damaged-<yyyyMMdd-HHmmss>[-N]" (+ "-wal", "-shm"), the reason is
// printed on standard error, and the store starts empty. Nothing is deleted. Damage met later by a read or a
// write (a damaged page) moves the file aside the same way, then the operation is done again on the fresh
// store: a read finds nothing, a write is kept. Each move is reported as StoreTrouble::MovedAside.
// Another connection's lock never holds the caller for more than a few milliseconds: a write that finds the file
// locked waits in memory (reads see it at once) and is written, in order, as soon as the lock is gone (retried
// on the event loop); a read that finds the file locked for reading fails with StoreError.
class SqlitePreferencesStore : public PreferencesStore {
public:
    explicit SqlitePreferencesStore(QString filePath);
    // Writes what still waits for a lock, waiting up to 2 s for it (what cannot be written then is lost, and
    // said on standard error).
    ~SqlitePreferencesStore() override;
    SqlitePreferencesStore(const SqlitePreferencesStore&) = delete;
    SqlitePreferencesStore& operator=(const SqlitePreferencesStore&) = delete;

    std::optional<PrefValue> get(const QString& key) override;
    void set(const QString& key, const PrefValue& value) override;
    void remove(const QString& key) override;
    void removeKeys(const QStringList& keys) override;
    QStringList keys() override;
    void setEntries(const std::vector<Entry>& entries) override;
    bool read(const QString& key, const std::function<void(std::string_view)>& onText,
              const std::function<void(const PrefValue&)>& onOther) override;

    // Opens the file now (otherwise the first operation does). Throws StoreUnavailable when the file cannot be
    // opened and written (damage is not a failure: the file goes aside), StoreError for a fresh store that is
    // damaged too.
    void open();

    const QString& filePath() const { return m_filePath; }
    // Writes that wait for another connection's lock.
    int waitingWrites() const { return int(m_waiting.size()); }
    // Where the damaged file was moved when this store opened; empty when nothing was moved.
    const QString& movedAsidePath() const { return m_movedAside; }
    // This store made its file when it opened: there was none before (a file moved aside does not count).
    bool madeItsFile() const { return m_madeItsFile; }

private:
    // One change of a write: a value to store, or (nothing) a key to remove.
    struct Change {
        QString key;
        std::optional<std::variant<PrefValue, std::string_view>> value;
    };
    // A change that waits for a lock: its value copied.
    struct Waiting {
        QString key;
        std::optional<PrefValue> value;
    };

    // Opens the connection and prepares the table; false (with the reason) when the file is damaged.
    bool tryOpen(QString& damage);
    void closeConnection();
    void moveAside(const QString& reason);
    // After damage met in use: the file goes aside and a fresh store is opened.
    void startAfresh(const QString& reason);
    // Runs `fn`; damage met in it moves the file aside and runs it once more on the fresh store.
    template <typename F>
    auto recovering(F&& fn);
    // Writes the changes in one transaction: false when another connection holds the lock. Throws.
    bool writeNow(const QString& what, const std::vector<Change>& changes);
    // Every write: now, or after the writes that already wait, or (locked) later.
    void apply(const QString& what, const std::vector<Change>& changes);
    void wait(const std::vector<Change>& changes);
    // Writes what waits, in order, until the lock stops it (then tries again later).
    void flushWaiting();
    std::optional<PrefValue> getNow(const QString& key);
    // The open connection's own SQLite handle (texts go in and out as UTF-8 through it).
    sqlite3* handle();
    sqlite3* rawHandle() const;
    // The statements every write and read runs, prepared once for the open connection (finalized before it
    // closes). Nothing when SQLite cannot prepare it (its reason is on the handle).
    enum StatementKind { Begin, Commit, Rollback, Upsert, Erase, Select, StatementCount };
    sqlite3_stmt* statement(StatementKind kind);
    void finalizeStatements();

    QString m_movedAside;
    bool m_madeItsFile = false;
    QString m_filePath;
    QString m_connection;
    sqlite3* m_db = nullptr;  // the open connection's handle
    std::array<sqlite3_stmt*, StatementCount> m_statements{};
    bool m_open = false;
    bool m_closing = false;
    std::deque<std::vector<Waiting>> m_waiting;
    // The newest waiting change of each key (nothing: removed), which reads see before the file.
    QHash<QString, std::optional<PrefValue>> m_pending;
    std::unique_ptr<QTimer> m_retry;
};

// The file of the app's store: "preferences.sqlite" in the app data folder.
QString defaultPreferencesPath();

// Who hears of the store's troubles (one handler; troubles met before it is set are handed to it when set).
void setStoreTroubleHandler(std::function<void(StoreTrouble)> handler);
void reportStoreTrouble(StoreTrouble trouble);

// The app's store (SQLite in the app data folder, or the test double when one is set). When the file cannot be
// opened and written, the reason goes to standard error, the trouble is reported, and the app's store is kept in
// memory for this run.
PreferencesStore& preferences();
// The app's store is a file that was made by this run (nothing of the app's was kept on this device before).
// Opens the store's file if it is not open yet (throws StoreError as opening does).
bool appPreferencesAreNew();
// Replaces the app's store (nullptr goes back to the SQLite store).
void setPreferencesForTesting(std::shared_ptr<PreferencesStore> store);
// Closes the app's store; the program calls it before leaving, while the database layer is still alive.
void closePreferences();

}  // namespace tavrin
