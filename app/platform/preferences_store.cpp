#include "platform/preferences_store.h"

#include "core/clock.h"
#include "core/json.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>
#include <QVariant>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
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

// A kept statement in use: reset, and its values unbound, when the use ends (the bytes bound to it may go then).
struct InUse {
    sqlite3_stmt* s;
    explicit InUse(sqlite3_stmt* statement) : s(statement) {}
    InUse(const InUse&) = delete;
    InUse& operator=(const InUse&) = delete;
    ~InUse() {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
};

// Runs a statement that gives no rows: its result code (SQLITE_DONE when it ran), the statement reset after it
// (its error stays on the handle). A statement that could not be prepared gives the handle's error.
int runOnce(sqlite3* db, sqlite3_stmt* s) {
    if (!s) return sqlite3_errcode(db);
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    return rc;
}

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

// How long an operation waits for another connection's lock: well under a frame.
constexpr int kLockWaitMs = 8;
// How long opening waits for it (once, before the store is used), and closing for what still waits.
constexpr int kOpenLockWaitMs = 1000;
constexpr int kCloseLockWaitMs = 2000;
// How often a write that waits for a lock is tried again.
constexpr int kRetryMs = 50;

// Damage met by an operation: the file goes aside and the operation runs again on a fresh store.
struct DamageMet {
    QString what;
    QString reason;
};

// A failed statement of the driver: damage, or a StoreError.
[[noreturn]] void failedQuery(const QString& what, const QSqlError& e) {
    if (isDamage(e)) throw DamageMet{what, e.text()};
    fail(what, e);
}

// A failed call on the SQLite handle: damage, or a StoreError.
[[noreturn]] void failedCall(const QString& what, sqlite3* db) {
    if (isDamage(db)) throw DamageMet{what, QString::fromUtf8(sqlite3_errmsg(db))};
    failSqlite(what, db);
}

// Why the store in `folder` cannot be opened, from SQLite's code and the folder's disk.
StoreTrouble troubleOf(const QString& folder, int code) {
    if ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED) return StoreTrouble::Locked;
    const QByteArray path = QFile::encodeName(folder);
    struct statvfs disk {};
    const bool known = ::statvfs(path.constData(), &disk) == 0;
    if ((known && (disk.f_flag & ST_RDONLY)) || ::access(path.constData(), W_OK) != 0) return StoreTrouble::ReadOnly;
    if ((code & 0xff) == SQLITE_FULL || (known && disk.f_bavail == 0)) return StoreTrouble::Full;
    if ((code & 0xff) == SQLITE_READONLY || (code & 0xff) == SQLITE_PERM) return StoreTrouble::ReadOnly;
    return StoreTrouble::Unreachable;
}

[[noreturn]] void unavailable(const QString& file, const QString& what, const QSqlError& e) {
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    throw StoreUnavailable((QStringLiteral("preferences: ") + what + QStringLiteral(": ") + e.text()).toStdString(),
                           troubleOf(QFileInfo(file).absolutePath(), ok ? code : SQLITE_ERROR));
}
}  // namespace

SqlitePreferencesStore::SqlitePreferencesStore(QString filePath)
    : m_filePath(std::move(filePath)),
      m_connection(QStringLiteral("tavrin_prefs_") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

SqlitePreferencesStore::~SqlitePreferencesStore() {
    m_closing = true;
    m_retry.reset();
    if (!m_waiting.empty() && m_open) {
        if (sqlite3* db = rawHandle()) sqlite3_busy_timeout(db, kCloseLockWaitMs);
        flushWaiting();
    }
    if (!m_waiting.empty()) {
        std::fprintf(stderr, "preferences: %d write(s) still waited for another program's lock on %s and are lost\n",
                     int(m_waiting.size()), qPrintable(m_filePath));
        std::fflush(stderr);
    }
    closeConnection();
}

void SqlitePreferencesStore::finalizeStatements() {
    for (sqlite3_stmt*& s : m_statements) {
        sqlite3_finalize(s);
        s = nullptr;
    }
}

sqlite3_stmt* SqlitePreferencesStore::statement(StatementKind kind) {
    static constexpr const char* kSql[StatementCount] = {
        "BEGIN IMMEDIATE",
        "COMMIT",
        "ROLLBACK",
        "INSERT INTO prefs (key, kind, value) VALUES (?, ?, ?) "
        "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
        "DELETE FROM prefs WHERE key = ?",
        "SELECT kind, value FROM prefs WHERE key = ?",
    };
    sqlite3_stmt*& s = m_statements[kind];
    if (!s && m_db && sqlite3_prepare_v3(m_db, kSql[kind], -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
        sqlite3_finalize(s);
        s = nullptr;
    }
    return s;
}

void SqlitePreferencesStore::closeConnection() {
    // The connection closes only once no statement of it is left.
    finalizeStatements();
    m_db = nullptr;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    if (QSqlDatabase::contains(m_connection)) QSqlDatabase::removeDatabase(m_connection);
}

sqlite3* SqlitePreferencesStore::rawHandle() const {
    const QVariant h = QSqlDatabase::database(m_connection, false).driver()->handle();
    return h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0 ? *static_cast<sqlite3* const*>(h.constData())
                                                                  : nullptr;
}

bool SqlitePreferencesStore::tryOpen(QString& damage) {
    makePrivateFile(m_filePath);
    // SQLite gives its journal files (-wal, -shm) the permissions of the database file.
    QSqlDatabase db = QSqlDatabase::contains(m_connection) ? QSqlDatabase::database(m_connection, false)
                                                           : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                                                       m_connection);
    db.setDatabaseName(m_filePath);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=") + QString::number(kOpenLockWaitMs));
    if (!db.open()) {
        const QSqlError e = db.lastError();
        if (!isDamage(e)) unavailable(m_filePath, QStringLiteral("cannot open the store"), e);
        damage = e.text();
        return false;
    }
    QSqlQuery q(db);
    // A commit is written to the journal, which is synced at each checkpoint: every write stays whole and a
    // crash of the program loses nothing; a power cut may lose the last commits, never the file.
    for (const char* sql : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL",
                            "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
                            "value)"}) {
        if (!q.exec(QString::fromLatin1(sql))) {
            const QSqlError e = q.lastError();
            q.finish();
            db.close();
            if (!isDamage(e)) unavailable(m_filePath, QStringLiteral("cannot prepare the store"), e);
            damage = e.text();
            return false;
        }
    }
    q.finish();
    sqlite3* handle = rawHandle();
    // A file SQLite could open only for reading (a read-only folder or disk) cannot keep anything.
    if (!handle || sqlite3_db_readonly(handle, "main") == 1) {
        db.close();
        throw StoreUnavailable("preferences: cannot prepare the store: it can only be read", StoreTrouble::ReadOnly);
    }
    sqlite3_busy_timeout(handle, kLockWaitMs);
    m_db = handle;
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
    reportStoreTrouble(StoreTrouble::MovedAside);
}

void SqlitePreferencesStore::startAfresh(const QString& reason) {
    m_open = false;
    moveAside(reason);
    QString again;
    if (!tryOpen(again)) {
        closeConnection();
        throw StoreError((QStringLiteral("preferences: the new store is damaged too: ") + again).toStdString());
    }
    m_open = true;
}

template <typename F>
auto SqlitePreferencesStore::recovering(F&& fn) {
    try {
        return fn();
    } catch (const DamageMet& damage) {
        // The file goes aside whole, never deleted, and a fresh store starts, as for damage found when opening.
        // Otherwise every later operation would fail too.
        startAfresh(damage.reason);
    }
    try {
        return fn();
    } catch (const DamageMet& damage) {
        throw StoreError((QStringLiteral("preferences: ") + damage.what + QStringLiteral(": ") + damage.reason)
                             .toStdString());
    }
}

void SqlitePreferencesStore::open() {
    if (m_open) return;
    const QString folder = QFileInfo(m_filePath).absolutePath();
    makePrivateFolder(folder);
    if (!QFileInfo(folder).isDir()) {
        // Why: the nearest folder that exists cannot be written, or something else is in the way.
        QString existing = folder;
        while (!pathTaken(existing) && existing != QDir::rootPath()) existing = QFileInfo(existing).absolutePath();
        throw StoreUnavailable("preferences: cannot open the store: its folder " + folder.toStdString() +
                                   " cannot be made",
                               QFileInfo(existing).isDir() ? troubleOf(existing, SQLITE_CANTOPEN)
                                                           : StoreTrouble::Unreachable);
    }
    QString damage;
    const bool existed = pathTaken(m_filePath);
    const bool folderInPlace = QFileInfo(m_filePath).isDir();
    const bool notADatabase = !folderInPlace && lacksDatabaseHeader(m_filePath);
    if (folderInPlace) damage = QStringLiteral("a folder is in its place");
    if (notADatabase) damage = QStringLiteral("it is not a database");
    if (folderInPlace || notADatabase || !tryOpen(damage)) {
        startAfresh(damage);
        return;
    }
    m_open = true;
    m_madeItsFile = !existed;
}

sqlite3* SqlitePreferencesStore::handle() {
    open();
    if (!m_db) throw StoreError("preferences: the store's connection is not open");
    return m_db;
}

std::optional<PrefValue> SqlitePreferencesStore::getNow(const QString& key) {
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT kind, value FROM prefs WHERE key = ?"));
    q.addBindValue(key);
    if (!q.exec()) failedQuery(QStringLiteral("cannot read \"") + key + u'"', q.lastError());
    if (!q.next()) {
        // A step that stopped on damage ends the rows too.
        if (q.lastError().isValid()) failedQuery(QStringLiteral("cannot read \"") + key + u'"', q.lastError());
        return std::nullopt;
    }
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

std::optional<PrefValue> SqlitePreferencesStore::get(const QString& key) {
    if (const auto waiting = m_pending.constFind(key); waiting != m_pending.constEnd()) return *waiting;
    open();
    return recovering([&] { return getNow(key); });
}

bool SqlitePreferencesStore::writeNow(const QString& what, const std::vector<Change>& changes) {
    sqlite3* db = handle();
    // One transaction: one commit (and one sync) for every change, and nothing written if any fails. IMMEDIATE
    // takes the write lock at once, so another connection's lock shows here (and only here) as busy.
    int rc = runOnce(db, statement(Begin));
    if ((rc & 0xff) == SQLITE_BUSY) return false;
    if (rc != SQLITE_DONE) failedCall(what, db);
    QString failure;
    bool damaged = false, busy = false;
    for (std::size_t i = 0; failure.isEmpty() && !busy && i < changes.size(); ++i) {
        const Change& change = changes[i];
        sqlite3_stmt* st = statement(change.value ? Upsert : Erase);
        if (!st) {
            failure = QString::fromUtf8(sqlite3_errmsg(db));
            damaged = isDamage(db);
            break;
        }
        const QByteArray key = change.key.toUtf8();
        QByteArray converted;  // a text or a list given as a value, as UTF-8, alive until the step
        const InUse use{st};   // reset and unbound before the bytes above go
        rc = bindUtf8(st, 1, std::string_view(key.constData(), std::size_t(key.size())));
        if (change.value) {
            int kind = KText;
            if (const auto* utf8 = std::get_if<std::string_view>(&*change.value)) {
                if (rc == SQLITE_OK) rc = bindUtf8(st, 3, *utf8);
            } else {
                std::visit(
                    [&](const auto& x) {
                        using T = std::decay_t<decltype(x)>;
                        if constexpr (std::is_same_v<T, QString>) {
                            kind = KText;
                            converted = x.toUtf8();
                        } else if constexpr (std::is_same_v<T, qint64>) {
                            kind = KInt;
                            if (rc == SQLITE_OK) rc = sqlite3_bind_int64(st, 3, x);
                        } else if constexpr (std::is_same_v<T, double>) {
                            kind = KReal;
                            if (rc == SQLITE_OK) rc = sqlite3_bind_double(st, 3, x);
                        } else if constexpr (std::is_same_v<T, bool>) {
                            kind = KFlag;
                            if (rc == SQLITE_OK) rc = sqlite3_bind_int64(st, 3, x ? 1 : 0);
                        } else {
                            Json arr = Json::array();
                            for (const QString& t : x) arr.push_back(t.toStdString());
                            kind = KList;
                            converted = dumpCompact(arr).toUtf8();
                        }
                    },
                    std::get<PrefValue>(*change.value));
                if (rc == SQLITE_OK && (kind == KText || kind == KList))
                    rc = bindUtf8(st, 3, std::string_view(converted.constData(), std::size_t(converted.size())));
            }
            if (rc == SQLITE_OK) rc = sqlite3_bind_int(st, 2, kind);
        }
        if (rc == SQLITE_OK) rc = sqlite3_step(st);
        if (rc != SQLITE_DONE) {
            busy = (rc & 0xff) == SQLITE_BUSY;
            failure = QStringLiteral("\"") + change.key + QStringLiteral("\": ") + QString::fromUtf8(sqlite3_errmsg(db));
            damaged = isDamage(db);
            break;
        }
    }
    if (failure.isEmpty()) {
        rc = runOnce(db, statement(Commit));
        if (rc == SQLITE_DONE) return true;
        busy = (rc & 0xff) == SQLITE_BUSY;
        failure = QString::fromUtf8(sqlite3_errmsg(db));
        damaged = isDamage(db);
    }
    runOnce(db, statement(Rollback));
    if (busy) return false;
    const QString message = what + QStringLiteral(" (nothing was written): ") + failure;
    if (damaged) throw DamageMet{what + QStringLiteral(" (nothing was written)"), failure};
    throw StoreError((QStringLiteral("preferences: ") + message).toStdString());
}

void SqlitePreferencesStore::wait(const std::vector<Change>& changes) {
    std::vector<Waiting> batch;
    batch.reserve(changes.size());
    for (const Change& change : changes) {
        std::optional<PrefValue> value;
        if (change.value) {
            if (const auto* utf8 = std::get_if<std::string_view>(&*change.value))
                value = PrefValue(QString::fromUtf8(utf8->data(), qsizetype(utf8->size())));
            else
                value = std::get<PrefValue>(*change.value);
        }
        m_pending.insert(change.key, value);
        batch.push_back(Waiting{change.key, std::move(value)});
    }
    m_waiting.push_back(std::move(batch));
    if (!m_retry && !m_closing) {
        m_retry = std::make_unique<QTimer>();
        m_retry->setSingleShot(true);
        m_retry->setInterval(kRetryMs);
        QObject::connect(m_retry.get(), &QTimer::timeout, [this] { flushWaiting(); });
    }
    if (m_retry && !m_retry->isActive()) m_retry->start();
}

void SqlitePreferencesStore::flushWaiting() {
    while (!m_waiting.empty()) {
        std::vector<Change> changes;
        for (const Waiting& w : m_waiting.front()) {
            Change c{w.key, std::nullopt};
            if (w.value) c.value = *w.value;
            changes.push_back(std::move(c));
        }
        bool written = false;
        try {
            written = recovering([&] { return writeNow(QStringLiteral("cannot write what waited for a lock"), changes); });
        } catch (const std::exception& e) {
            // Not the lock: the disk refuses it. What waited is dropped (it was already reported as written).
            std::fprintf(stderr, "%s; it is lost\n", e.what());
            std::fflush(stderr);
            written = true;
        }
        if (!written) {
            if (m_retry && !m_closing) m_retry->start();
            return;
        }
        m_waiting.pop_front();
        m_pending.clear();
        for (const auto& batch : m_waiting)
            for (const Waiting& w : batch) m_pending.insert(w.key, w.value);
    }
}

void SqlitePreferencesStore::apply(const QString& what, const std::vector<Change>& changes) {
    if (changes.empty()) return;
    open();
    // Writes keep their order: after those that already wait.
    if (!m_waiting.empty()) flushWaiting();
    if (!m_waiting.empty()) return wait(changes);
    if (!recovering([&] { return writeNow(what, changes); })) wait(changes);
}

void SqlitePreferencesStore::set(const QString& key, const PrefValue& value) {
    apply(QStringLiteral("cannot write \"") + key + u'"', {Change{key, value}});
}

void SqlitePreferencesStore::setEntries(const std::vector<Entry>& entries) {
    std::vector<Change> changes;
    changes.reserve(entries.size());
    for (const Entry& e : entries) {
        Change c{e.key, std::nullopt};
        if (const auto* utf8 = std::get_if<std::string_view>(&e.value)) c.value = *utf8;
        else c.value = std::get<PrefValue>(e.value);
        changes.push_back(std::move(c));
    }
    apply(QStringLiteral("cannot write"), changes);
}

void SqlitePreferencesStore::remove(const QString& key) {
    apply(QStringLiteral("cannot remove \"") + key + u'"', {Change{key, std::nullopt}});
}

void SqlitePreferencesStore::removeKeys(const QStringList& keys) {
    std::vector<Change> changes;
    changes.reserve(std::size_t(keys.size()));
    for (const QString& key : keys) changes.push_back(Change{key, std::nullopt});
    apply(QStringLiteral("cannot remove the keys"), changes);
}

bool SqlitePreferencesStore::read(const QString& key, const std::function<void(std::string_view)>& onText,
                                  const std::function<void(const PrefValue&)>& onOther) {
    if (m_pending.contains(key)) return PreferencesStore::read(key, onText, onOther);
    open();
    const int kind = recovering([&]() -> int {
        sqlite3* db = handle();
        const QByteArray k = key.toUtf8();
        sqlite3_stmt* st = statement(Select);
        if (!st) failedCall(QStringLiteral("cannot read \"") + key + u'"', db);
        const InUse use{st};  // reset at the end: no read stays open on the file
        if (bindUtf8(st, 1, std::string_view(k.constData(), std::size_t(k.size()))) != SQLITE_OK)
            failedCall(QStringLiteral("cannot read \"") + key + u'"', db);
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE) return -1;
        if (rc != SQLITE_ROW) failedCall(QStringLiteral("cannot read \"") + key + u'"', db);
        const int found = sqlite3_column_int(st, 0);
        if (found == KText) {
            // The text as SQLite keeps it (UTF-8): no conversion and no copy.
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
            const int size = sqlite3_column_bytes(st, 1);
            onText(std::string_view(text ? text : "", std::size_t(size)));
        }
        return found;
    });
    if (kind == -1) return false;
    if (kind == KText) return true;
    const std::optional<PrefValue> value = get(key);  // the other kinds, read as get() reads them
    if (!value) return false;
    onOther(*value);
    return true;
}

QStringList SqlitePreferencesStore::keys() {
    open();
    QStringList out = recovering([&] {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT key FROM prefs"))) failedQuery(QStringLiteral("cannot list the keys"), q.lastError());
        QStringList found;
        while (q.next()) found << q.value(0).toString();
        if (q.lastError().isValid()) failedQuery(QStringLiteral("cannot list the keys"), q.lastError());
        return found;
    });
    for (auto it = m_pending.constBegin(); it != m_pending.constEnd(); ++it) {
        if (it.value() && !out.contains(it.key())) out << it.key();
        if (!it.value()) out.removeAll(it.key());
    }
    return out;
}

// ---- in memory ----

std::optional<PrefValue> MemoryPreferencesStore::get(const QString& key) {
    auto it = entries.constFind(key);
    if (it == entries.constEnd()) return std::nullopt;
    return *it;
}

void MemoryPreferencesStore::set(const QString& key, const PrefValue& value) { entries.insert(key, value); }

void MemoryPreferencesStore::remove(const QString& key) { entries.remove(key); }

void MemoryPreferencesStore::removeKeys(const QStringList& keys) {
    for (const QString& key : keys) entries.remove(key);
}

QStringList MemoryPreferencesStore::keys() { return entries.keys(); }

// ---- the app's store ----

QString defaultPreferencesPath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/preferences.sqlite");
}

namespace {
std::shared_ptr<PreferencesStore>& slot() {
    static std::shared_ptr<PreferencesStore> s;
    return s;
}

struct TroubleListener {
    std::function<void(StoreTrouble)> handler;
    std::vector<StoreTrouble> unheard;
};
TroubleListener& troubleListener() {
    static TroubleListener l;
    return l;
}

// The app's store in its file, or in memory when the file cannot be opened and written.
std::shared_ptr<PreferencesStore> openAppStore() {
    auto store = std::make_shared<SqlitePreferencesStore>(defaultPreferencesPath());
    try {
        store->open();
        return store;
    } catch (const StoreUnavailable& e) {
        std::fprintf(stderr, "%s; this run keeps its preferences in memory only, and nothing is kept after it\n",
                     e.what());
        std::fflush(stderr);
        reportStoreTrouble(e.why());
        return std::make_shared<MemoryPreferencesStore>();
    }
}
}  // namespace

void setStoreTroubleHandler(std::function<void(StoreTrouble)> handler) {
    TroubleListener& l = troubleListener();
    l.handler = std::move(handler);
    if (!l.handler) return;
    for (StoreTrouble t : std::exchange(l.unheard, {})) l.handler(t);
}

void reportStoreTrouble(StoreTrouble trouble) {
    TroubleListener& l = troubleListener();
    if (l.handler) l.handler(trouble);
    else l.unheard.push_back(trouble);
}

PreferencesStore& preferences() {
    auto& s = slot();
    if (!s) s = openAppStore();
    return *s;
}

bool appPreferencesAreNew() {
    auto* store = dynamic_cast<SqlitePreferencesStore*>(slot().get());
    if (!store) return false;
    store->open();
    return store->madeItsFile();
}

void setPreferencesForTesting(std::shared_ptr<PreferencesStore> store) { slot() = std::move(store); }

void closePreferences() { slot().reset(); }

}  // namespace tavrin
