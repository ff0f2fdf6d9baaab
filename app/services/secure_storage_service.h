#pragma once
#include "platform/secure_store.h"

#include <QHash>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace tavrin {

class PreferencesStore;

// The secure credential store of the app, encrypted for the current user.
class SecureStorageService {
public:
    static SecureStorageService& instance();

    // Gives up after 5 seconds on the app clock; nothing when absent, on a failure and on the time-out.
    // Reads of one key asked while a read of it is under way (for less than 5 seconds) wait for that one, each
    // with its own 5 seconds: the platform's store answers one request at a time, so every screen of a shell
    // reading the session at once would otherwise queue one store read each, and the last ones would time out
    // behind the others.
    QCoro::Task<std::optional<QString>> read(QString key);
    // Same read, telling an absent entry (NotFound) from a failure or time-out (Failed).
    QCoro::Task<SecureReadResult> readChecked(QString key);
    // A failure of the store throws SecureStoreError. A read asked after a write or a delete of the key has
    // begun is a new store read (it never takes the answer of a read from before it).
    QCoro::Task<> write(QString key, QString value);
    QCoro::Task<> remove(QString key);

    // From now on the service keeps, in the app's preferences, the list of the keys that the platform's store
    // may hold: every key written and not deleted since the list was started. A key that is not on the list is
    // read as absent without asking the platform's store (on Linux, asking loads the keyring's libraries and
    // calls the Secret Service over D-Bus). While the preferences hold no list (it was never started, it was
    // wiped with the other preferences, or the store was moved aside), every read asks the platform's store.
    void keepIndex();
    // Starts the list, empty, in `store`: for a store made by this run, when nothing of the app's was kept
    // on this device before.
    static void startEmptyIndex(PreferencesStore& store);
    static inline const QString indexKey = QStringLiteral("secure_store_keys");

    // nullptr goes back to the platform store; the list is not kept until keepIndex() is called again.
    void setStoreForTesting(std::shared_ptr<SecureStore> store);

    static constexpr std::chrono::milliseconds readTimeout{5000};

    struct SharedRead;

private:
    SecureStorageService() = default;
    std::shared_ptr<SecureStore> store();
    bool knownAbsent(const QString& key) const;
    void noteHeld(const QString& key);
    void noteGone(const QString& key);
    bool m_indexed = false;
    QHash<QString, quint64> m_changes;  // writes and deletes begun, per key
    QCoro::Task<> runSharedRead(std::shared_ptr<SecureStore> store, QString key, std::shared_ptr<SharedRead> shared);
    std::shared_ptr<SecureStore> m_store;
    QHash<QString, std::shared_ptr<SharedRead>> m_reads;  // the store read under way of each key
};

}  // namespace tavrin
