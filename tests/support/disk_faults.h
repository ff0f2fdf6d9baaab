#pragma once
// Unlucky disks for the preferences store: a small disk of its own over a folder (a tmpfs, which only root can
// mount), filled up or made read-only; a second connection that holds the store's file locked; bytes of noise.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <sqlite3.h>
#include <sys/mount.h>

namespace tavrin::test {

// Bytes that are no database (no SQLite header), different for each seed.
inline QByteArray noise(quint32 seed, int size = 8192) {
    QByteArray b(size, '\0');
    quint32 x = 2463534242u + seed;
    for (char& c : b) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x & 0xff);
    }
    return b;
}

// A tmpfs of `bytes` mounted over `folder` (made if needed) while it lives. ok() is false where nothing can
// be mounted (not root, or a sandbox that forbids it).
class SmallDisk {
public:
    SmallDisk(const QString& folder, qint64 bytes) : m_folder(folder) {
        QDir().mkpath(folder);
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
        m_mounted = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallDisk() {
        if (m_mounted) ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool ok() const { return m_mounted; }
    // Takes every free byte with one file.
    bool fill() {
        QFile f(m_folder + QStringLiteral("/filler"));
        if (!f.open(QIODevice::WriteOnly)) return false;
        const QByteArray block(4096, '\0');
        while (f.write(block) == block.size()) {
        }
        f.close();
        return true;
    }
    bool makeReadOnly() { return remount(MS_RDONLY); }
    bool makeWritable() { return remount(0); }

private:
    bool remount(unsigned long flags) {
        return ::mount(nullptr, QFile::encodeName(m_folder).constData(), nullptr, MS_REMOUNT | flags, nullptr) == 0;
    }
    QString m_folder;
    bool m_mounted = false;
};

// A second connection to a store's file that holds it locked until released: for writing (another program in
// the middle of a write: readers go on) or exclusively (nothing else can even read it).
class SideLock {
public:
    enum Kind { Write, Exclusive };
    SideLock(const QString& file, Kind kind) {
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            return;
        const char* sql = kind == Write ? "BEGIN IMMEDIATE; INSERT OR REPLACE INTO prefs VALUES ('side', 0, 'x');"
                                        : "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                                          "INSERT OR REPLACE INTO prefs VALUES ('side', 0, 'x'); COMMIT;";
        m_held = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
        m_inTransaction = kind == Write;
    }
    ~SideLock() { release(); }
    SideLock(const SideLock&) = delete;
    SideLock& operator=(const SideLock&) = delete;

    bool held() const { return m_held; }
    // Ends the other program's write (its row is kept) and closes its connection.
    void release() {
        if (!m_db) return;
        if (m_inTransaction) sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
        m_db = nullptr;
        m_held = false;
    }

private:
    sqlite3* m_db = nullptr;
    bool m_held = false;
    bool m_inTransaction = false;
};

}  // namespace tavrin::test
