#pragma once
// The secure store of the tests: entries in memory, with switches for failing and for slow reads. Tests
// install it with SecureStorageService::setStoreForTesting.
#include "platform/secure_store.h"

#include <QHash>
#include <QString>
#include <qcoro/qcorotask.h>

namespace tavrin {

class InMemorySecureStore : public SecureStore {
public:
    QCoro::Task<SecureReadResult> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    QHash<QString, QString> entries;
    bool failReads = false;
    bool failWrites = false;
    bool failRemoves = false;
    // A locked keyring, as the platform's store reports it: a read fails (it is not "not found") and every
    // write or delete fails; the entries stay as they were.
    bool locked = false;
    int removeCount = 0;
    qint64 readDelayMs = 0;  // waits on the app clock before answering
    int readCount = 0;
    int writeCount = 0;
};

}  // namespace tavrin
