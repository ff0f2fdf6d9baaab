#pragma once
// Counts the commits that a preferences store makes to its SQLite file, through SQLite's commit hook on the
// store's own connection (open the store before making the counter).
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QString>
#include <QVariant>
#include <sqlite3.h>

namespace tavrin::test {

class CommitCounter {
public:
    explicit CommitCounter(const QString& databaseFile) {
        for (const QString& name : QSqlDatabase::connectionNames()) {
            const QSqlDatabase db = QSqlDatabase::database(name, false);
            if (!db.isOpen() || db.databaseName() != databaseFile) continue;
            const QVariant handle = db.driver()->handle();
            if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
                m_handle = *static_cast<sqlite3* const*>(handle.constData());
        }
        if (m_handle) sqlite3_commit_hook(m_handle, &CommitCounter::onCommit, this);
    }
    ~CommitCounter() {
        if (m_handle) sqlite3_commit_hook(m_handle, nullptr, nullptr);
    }
    CommitCounter(const CommitCounter&) = delete;
    CommitCounter& operator=(const CommitCounter&) = delete;

    bool attached() const { return m_handle != nullptr; }
    int count() const { return m_count; }

private:
    static int onCommit(void* self) {
        ++static_cast<CommitCounter*>(self)->m_count;
        return 0;  // let the commit go on
    }
    sqlite3* m_handle = nullptr;
    int m_count = 0;
};

}  // namespace tavrin::test
