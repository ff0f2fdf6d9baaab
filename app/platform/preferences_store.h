#pragma once
// The preferences store: typed key-value entries that outlive the process.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;

class QSqlError;

namespace tavrin {

// text, integer, real, flag, list of texts
using PrefValue = std::variant<QString, qint64, double, bool, QStringList>;

// A failure of the store (cannot open, cannot write). Its message never holds a stored value.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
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

// The store over SQLite (WAL journal) in one file. The folder is made private to the user (0700) and the
// file (and its journal files) are 0600. Opened on first use; a failure to open throws StoreError then.
// A damaged file (not a database, a damaged database, or a folder in its place) is kept: it is moved aside
// with its journal files to "<file>.damaged-<yyyyMMdd-HHmmss>[-N]" (+ "-wal", "-shm"), the reason is
// printed on standard error, and the store starts empty. Nothing is deleted. Damage that shows only in use (a
// damaged page met by a read or a write) fails that operation; the next one moves the file aside the same way.
class SqlitePreferencesStore : public PreferencesStore {
public:
    explicit SqlitePreferencesStore(QString filePath);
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

    const QString& filePath() const { return m_filePath; }
    // Where the damaged file was moved when this store opened; empty when nothing was moved.
    const QString& movedAsidePath() const { return m_movedAside; }

private:
    void open();
    // Opens the connection and prepares the table; false (with the reason) when the file is damaged.
    bool tryOpen(QString& damage);
    void closeConnection();
    void moveAside(const QString& reason);
    // Throws StoreError for a failed statement, noting damage so that the next operation moves the file aside.
    [[noreturn]] void failed(const QString& what, const QSqlError& e);
    QString m_damage;
    // The open connection's own SQLite handle (texts go in and out as UTF-8 through it).
    sqlite3* handle();
    QString m_movedAside;
    QString m_filePath;
    QString m_connection;
    bool m_open = false;
};

// The file of the app's store: "preferences.sqlite" in the app data folder.
QString defaultPreferencesPath();

// The app's store (SQLite in the app data folder, or the test double when one is set).
PreferencesStore& preferences();
// Replaces the app's store (nullptr goes back to the SQLite store).
void setPreferencesForTesting(std::shared_ptr<PreferencesStore> store);
// Closes the app's store; the program calls it before leaving, while the database layer is still alive.
void closePreferences();

}  // namespace tavrin
