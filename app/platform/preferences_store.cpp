#include "platform/preferences_store.h"

#include "core/json.h"
#include "platform/clock.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>
#include <QVariant>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sqlite3.h>
#include <unistd.h>
#include <utility>

namespace tavrin {

// ---- typed readers ----

namespace {
template <typename T>
std::optional<T> typed(PreferencesStore& s, const QString& key) {
    auto v = s.get(key);
    if (!v) return std::nullopt;
    if (auto p = std::get_if<T>(&*v)) return *p;
    return std::nullopt;
}
}  // namespace

std::optional<QString> PreferencesStore::getString(const QString& key) { return typed<QString>(*this, key); }
std::optional<qint64> PreferencesStore::getInt(const QString& key) { return typed<qint64>(*this, key); }
std::optional<double> PreferencesStore::getDouble(const QString& key) { return typed<double>(*this, key); }
std::optional<bool> PreferencesStore::getBool(const QString& key) { return typed<bool>(*this, key); }
std::optional<QStringList> PreferencesStore::getStringList(const QString& key) {
    return typed<QStringList>(*this, key);
}

void PreferencesStore::setEntries(const std::vector<Entry>& entries) {
    for (const Entry& e : entries) {
        if (const auto* utf8 = std::get_if<std::string_view>(&e.value))
            set(e.key, PrefValue(QString::fromUtf8(utf8->data(), qsizetype(utf8->size()))));
        else
            set(e.key, std::get<PrefValue>(e.value));
    }
}

bool PreferencesStore::read(const QString& key, const std::function<void(std::string_view)>& onText,
                            const std::function<void(const PrefValue&)>& onOther) {
    const std::optional<PrefValue> value = get(key);
    if (!value) return false;
    if (const QString* text = std::get_if<QString>(&*value)) {
        const QByteArray utf8 = text->toUtf8();
        onText(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    } else {
        onOther(*value);
    }
    return true;
}

// ---- SQLite ----
// One table: key, kind (0 text, 1 integer, 2 real, 3 flag, 4 list of texts as a JSON array), value.
// The value column has no declared type, so SQLite keeps each value's own storage class.

namespace {
enum Kind : int { KText = 0, KInt = 1, KReal = 2, KFlag = 3, KList = 4 };

// Errors name the operation and the key, never the value.
[[noreturn]] void fail(const QString& what, const QSqlError& e) {
    throw StoreError((QStringLiteral("preferences: ") + what + QStringLiteral(": ") + e.text()).toStdString());
}

void makePrivateFolder(const QString& dir) {
    QDir().mkpath(dir);
    ::chmod(QFile::encodeName(dir).constData(), 0700);
}

// Errors that say the file is not a sound database (SQLITE_CORRUPT, SQLITE_NOTADB), as opposed to one that
// cannot be reached (no room, no rights).
bool isDamage(const QSqlError& e) {
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok) & 0xff;
    return ok && (code == 11 || code == 26);
}

// A file with content that does not begin as every SQLite database does. Checked before SQLite opens it:
// closing a connection to such a file deletes the journal files beside it.
bool lacksDatabaseHeader(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() == 0) return false;
    return f.read(16) != QByteArray("SQLite format 3", 16);
}

// Something (a file, a folder, a dangling link) is at the path.
bool pathTaken(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// The handle's last error says the file is not a sound database (as isDamage does for the driver's errors).
bool isDamage(sqlite3* db) {
    const int code = sqlite3_errcode(db) & 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

// Errors of calls made on the SQLite handle itself: the operation, the key, SQLite's message.
[[noreturn]] void failSqlite(const QString& what, sqlite3* db) {
    throw StoreError((QStringLiteral("preferences: ") + what + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db)))
                         .toStdString());
}

// A prepared statement, finalized when it goes.
struct Statement {
    sqlite3_stmt* s = nullptr;
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(s); }
};

// Binds UTF-8 bytes that outlive the statement's step (never as NULL: an empty text stays a text).
int bindUtf8(sqlite3_stmt* s, int index, std::string_view text) {
    return sqlite3_bind_text64(s, index, text.data() ? text.data() : "", sqlite3_uint64(text.size()), SQLITE_STATIC,
                               SQLITE_UTF8);
}

void makePrivateFile(const QString& path) {
    const QByteArray p = QFile::encodeName(path);
    int fd = ::open(p.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
    ::chmod(p.constData(), 0600);
}
}  // namespace

SqlitePreferencesStore::SqlitePreferencesStore(QString filePath)
    : m_filePath(std::move(filePath)),
      m_connection(QStringLiteral("tavrin_prefs_") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

SqlitePreferencesStore::~SqlitePreferencesStore() { closeConnection(); }

void SqlitePreferencesStore::closeConnection() {
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    if (QSqlDatabase::contains(m_connection)) QSqlDatabase::removeDatabase(m_connection);
}

bool SqlitePreferencesStore::tryOpen(QString& damage) {
    makePrivateFile(m_filePath);
    // SQLite gives its journal files (-wal, -shm) the permissions of the database file.
    QSqlDatabase db = QSqlDatabase::contains(m_connection) ? QSqlDatabase::database(m_connection, false)
                                                           : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                                                       m_connection);
    db.setDatabaseName(m_filePath);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        const QSqlError e = db.lastError();
        if (!isDamage(e)) fail(QStringLiteral("cannot open the store"), e);
        damage = e.text();
        return false;
    }
    QSqlQuery q(db);
    for (const char* sql : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL",
                            "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
                            "value)"}) {
        if (!q.exec(QString::fromLatin1(sql))) {
            const QSqlError e = q.lastError();
            q.finish();
            db.close();
            if (!isDamage(e)) fail(QStringLiteral("cannot prepare the store"), e);
            damage = e.text();
            return false;
        }
    }
    return true;
}

void SqlitePreferencesStore::moveAside(const QString& reason) {
    closeConnection();
    const QString wal = QStringLiteral("-wal"), shm = QStringLiteral("-shm");
    const QString stamp = Clock::instance().now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = m_filePath + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; pathTaken(target) || pathTaken(target + wal) || pathTaken(target + shm); ++n)
        target = m_filePath + QStringLiteral(".damaged-") + stamp + u'-' + QString::number(n);
    // The journal files go with the file they belong to: left behind, they would be replayed into the new one.
    for (const QString& suffix : {QString(), wal, shm}) {
        const QString from = m_filePath + suffix;
        if (!pathTaken(from)) continue;
        if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(target + suffix).constData()) != 0)
            throw StoreError((QStringLiteral("preferences: the damaged store ") + from +
                              QStringLiteral(" could not be moved aside: ") + QString::fromLocal8Bit(std::strerror(errno)))
                                 .toStdString());
    }
    m_movedAside = target;
    std::fprintf(stderr, "preferences: %s could not be read (%s); it was moved to %s and a new, empty store was started\n",
                 qPrintable(m_filePath), qPrintable(reason), qPrintable(target));
    std::fflush(stderr);
}

void SqlitePreferencesStore::failed(const QString& what, const QSqlError& e) {
    if (isDamage(e)) m_damage = e.text();
    fail(what, e);
}

void SqlitePreferencesStore::open() {
    if (m_open && m_damage.isEmpty()) return;
    if (m_open) {
        // Damage met in use (a page that does not read back): the file goes aside whole, never deleted, and a
        // fresh store starts, as for damage found when opening. Otherwise every later write would fail too.
        const QString reason = std::exchange(m_damage, QString());
        m_open = false;
        moveAside(reason);
        QString again;
        if (!tryOpen(again)) {
            closeConnection();
            throw StoreError((QStringLiteral("preferences: the new store is damaged too: ") + again).toStdString());
        }
        m_open = true;
        return;
    }
    makePrivateFolder(QFileInfo(m_filePath).absolutePath());
    QString damage;
    const bool folderInPlace = QFileInfo(m_filePath).isDir();
    const bool notADatabase = !folderInPlace && lacksDatabaseHeader(m_filePath);
    if (folderInPlace) damage = QStringLiteral("a folder is in its place");
    if (notADatabase) damage = QStringLiteral("it is not a database");
    if (folderInPlace || notADatabase || !tryOpen(damage)) {
        moveAside(damage);
        QString again;
        if (!tryOpen(again)) {
            closeConnection();
            throw StoreError((QStringLiteral("preferences: the new store is damaged too: ") + again).toStdString());
        }
    }
    m_open = true;
}

std::optional<PrefValue> SqlitePreferencesStore::get(const QString& key) {
    open();
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT kind, value FROM prefs WHERE key = ?"));
    q.addBindValue(key);
    if (!q.exec()) failed(QStringLiteral("cannot read \"") + key + u'"', q.lastError());
    if (!q.next()) return std::nullopt;
    const int kind = q.value(0).toInt();
    const QVariant v = q.value(1);
    switch (kind) {
    case KText: return PrefValue(v.toString());
    case KInt: return PrefValue(static_cast<qint64>(v.toLongLong()));
    case KReal: return PrefValue(v.toDouble());
    case KFlag: return PrefValue(v.toLongLong() != 0);
    case KList: {
        QStringList list;
        try {
            const Json j = Json::parse(v.toString().toStdString());
            if (!j.is_array()) return std::nullopt;
            for (const auto& e : j) {
                if (!e.is_string()) return std::nullopt;
                list << QString::fromStdString(e.get<std::string>());
            }
        } catch (const Json::exception&) {
            return std::nullopt;
        }
        return PrefValue(list);
    }
    default: return std::nullopt;
    }
}

void SqlitePreferencesStore::set(const QString& key, const PrefValue& value) {
    open();
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    int kind = KText;
    QVariant v;
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, QString>) {
                kind = KText;
                v = x.isNull() ? QStringLiteral("") : x;
            } else if constexpr (std::is_same_v<T, qint64>) {
                kind = KInt;
                v = QVariant::fromValue<qlonglong>(x);
            } else if constexpr (std::is_same_v<T, double>) {
                kind = KReal;
                v = x;
            } else if constexpr (std::is_same_v<T, bool>) {
                kind = KFlag;
                v = QVariant::fromValue<qlonglong>(x ? 1 : 0);
            } else {
                Json arr = Json::array();
                for (const QString& s : x) arr.push_back(s.toStdString());
                kind = KList;
                v = dumpCompact(arr);
            }
        },
        value);
    // A single statement is its own transaction in SQLite: the old row stays until the new one is committed.
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO prefs (key, kind, value) VALUES (?, ?, ?) "
                             "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value"));
    q.addBindValue(key);
    q.addBindValue(kind);
    q.addBindValue(v);
    if (!q.exec()) failed(QStringLiteral("cannot write \"") + key + u'"', q.lastError());
}

sqlite3* SqlitePreferencesStore::handle() {
    open();
    const QVariant h = QSqlDatabase::database(m_connection, false).driver()->handle();
    sqlite3* db = h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0 ? *static_cast<sqlite3* const*>(h.constData())
                                                                         : nullptr;
    if (!db) throw StoreError("preferences: the store's connection is not open");
    return db;
}

void SqlitePreferencesStore::setEntries(const std::vector<Entry>& entries) {
    if (entries.empty()) return;
    sqlite3* db = handle();
    // One transaction: one commit (and one sync) for every entry, and nothing written if any write fails.
    if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        failSqlite(QStringLiteral("cannot start writing"), db);
    QString failure;
    bool damaged = false;
    {
        Statement st;
        if (sqlite3_prepare_v2(db,
                               "INSERT INTO prefs (key, kind, value) VALUES (?, ?, ?) "
                               "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                               -1, &st.s, nullptr) != SQLITE_OK)
            failure = QStringLiteral("cannot write (nothing was written): ") + QString::fromUtf8(sqlite3_errmsg(db)),
            damaged = isDamage(db);
        for (std::size_t i = 0; failure.isEmpty() && i < entries.size(); ++i) {
            const Entry& e = entries[i];
            const QByteArray key = e.key.toUtf8();
            QByteArray converted;  // a text or a list given as a value, as UTF-8, alive until the step
            int kind = KText;
            int rc = bindUtf8(st.s, 1, std::string_view(key.constData(), std::size_t(key.size())));
            if (const auto* utf8 = std::get_if<std::string_view>(&e.value)) {
                if (rc == SQLITE_OK) rc = bindUtf8(st.s, 3, *utf8);
            } else {
                std::visit(
                    [&](const auto& x) {
                        using T = std::decay_t<decltype(x)>;
                        if constexpr (std::is_same_v<T, QString>) {
                            kind = KText;
                            converted = x.toUtf8();
                        } else if constexpr (std::is_same_v<T, qint64>) {
                            kind = KInt;
                            if (rc == SQLITE_OK) rc = sqlite3_bind_int64(st.s, 3, x);
                        } else if constexpr (std::is_same_v<T, double>) {
                            kind = KReal;
                            if (rc == SQLITE_OK) rc = sqlite3_bind_double(st.s, 3, x);
                        } else if constexpr (std::is_same_v<T, bool>) {
                            kind = KFlag;
                            if (rc == SQLITE_OK) rc = sqlite3_bind_int64(st.s, 3, x ? 1 : 0);
                        } else {
                            Json arr = Json::array();
                            for (const QString& t : x) arr.push_back(t.toStdString());
                            kind = KList;
                            converted = dumpCompact(arr).toUtf8();
                        }
                    },
                    std::get<PrefValue>(e.value));
                if (rc == SQLITE_OK && (kind == KText || kind == KList))
                    rc = bindUtf8(st.s, 3, std::string_view(converted.constData(), std::size_t(converted.size())));
            }
            if (rc == SQLITE_OK) rc = sqlite3_bind_int(st.s, 2, kind);
            if (rc == SQLITE_OK) rc = sqlite3_step(st.s);
            if (rc != SQLITE_DONE) {
                failure = QStringLiteral("cannot write \"") + e.key + QStringLiteral("\" (nothing was written): ") +
                          QString::fromUtf8(sqlite3_errmsg(db));
                damaged = isDamage(db);
                break;
            }
            sqlite3_reset(st.s);
            sqlite3_clear_bindings(st.s);
        }
    }
    if (failure.isEmpty()) {
        if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return;
        failure = QStringLiteral("cannot write (nothing was written): ") + QString::fromUtf8(sqlite3_errmsg(db));
        damaged = isDamage(db);
    }
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    // Damage met here moves the file aside at the next operation, as for the driver's statements.
    if (damaged) m_damage = failure;
    throw StoreError((QStringLiteral("preferences: ") + failure).toStdString());
}

bool SqlitePreferencesStore::read(const QString& key, const std::function<void(std::string_view)>& onText,
                                  const std::function<void(const PrefValue&)>& onOther) {
    sqlite3* db = handle();
    {
        Statement st;
        const QByteArray k = key.toUtf8();
        if (sqlite3_prepare_v2(db, "SELECT kind, value FROM prefs WHERE key = ?", -1, &st.s, nullptr) != SQLITE_OK ||
            bindUtf8(st.s, 1, std::string_view(k.constData(), std::size_t(k.size()))) != SQLITE_OK) {
            if (isDamage(db)) m_damage = QString::fromUtf8(sqlite3_errmsg(db));
            failSqlite(QStringLiteral("cannot read \"") + key + u'"', db);
        }
        const int rc = sqlite3_step(st.s);
        if (rc == SQLITE_DONE) return false;
        if (rc != SQLITE_ROW) {
            if (isDamage(db)) m_damage = QString::fromUtf8(sqlite3_errmsg(db));
            failSqlite(QStringLiteral("cannot read \"") + key + u'"', db);
        }
        if (sqlite3_column_int(st.s, 0) == KText) {
            // The text as SQLite keeps it (UTF-8): no conversion and no copy.
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st.s, 1));
            const int size = sqlite3_column_bytes(st.s, 1);
            onText(std::string_view(text ? text : "", std::size_t(size)));
            return true;
        }
    }
    const std::optional<PrefValue> value = get(key);  // the other kinds, read as get() reads them
    if (!value) return false;
    onOther(*value);
    return true;
}

void SqlitePreferencesStore::remove(const QString& key) {
    open();
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("DELETE FROM prefs WHERE key = ?"));
    q.addBindValue(key);
    if (!q.exec()) failed(QStringLiteral("cannot remove \"") + key + u'"', q.lastError());
}

void SqlitePreferencesStore::removeKeys(const QStringList& keys) {
    open();
    if (keys.isEmpty()) return;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    // One transaction: one commit (and one sync) for the whole list, and nothing removed if any removal fails.
    if (!db.transaction()) failed(QStringLiteral("cannot start removing keys"), db.lastError());
    std::optional<QSqlError> failure;
    QString failedKey;
    {
        QSqlQuery q(db);
        if (!q.prepare(QStringLiteral("DELETE FROM prefs WHERE key = ?"))) failure = q.lastError();
        for (qsizetype i = 0; !failure && i < keys.size(); ++i) {
            q.bindValue(0, keys.at(i));
            if (!q.exec()) {
                failure = q.lastError();
                failedKey = keys.at(i);
            }
        }
    }
    if (!failure && db.commit()) return;
    if (!failure) failure = db.lastError();
    db.rollback();
    failed(failedKey.isEmpty() ? QStringLiteral("cannot remove the keys (nothing was removed)")
                               : QStringLiteral("cannot remove \"") + failedKey + QStringLiteral("\" (nothing was removed)"),
           *failure);
}

QStringList SqlitePreferencesStore::keys() {
    open();
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT key FROM prefs"))) failed(QStringLiteral("cannot list the keys"), q.lastError());
    QStringList out;
    while (q.next()) out << q.value(0).toString();
    return out;
}

// ---- the app's store ----

QString defaultPreferencesPath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/preferences.sqlite");
}

namespace {
std::shared_ptr<PreferencesStore>& slot() {
    static std::shared_ptr<PreferencesStore> s;
    return s;
}
}  // namespace

PreferencesStore& preferences() {
    auto& s = slot();
    if (!s) s = std::make_shared<SqlitePreferencesStore>(defaultPreferencesPath());
    return *s;
}

void setPreferencesForTesting(std::shared_ptr<PreferencesStore> store) { slot() = std::move(store); }

void closePreferences() { slot().reset(); }

}  // namespace tavrin
