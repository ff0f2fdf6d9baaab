/*
 * Serves each call from one public hash: a call counts itself first, then consults the failure
 * switches, and reaches the entries last, so refused calls still show in the counters.
 */
#include "support/in_memory_secure_store.h"

#include "core/clock.h"

#include <chrono>

namespace tavrin {

QCoro::Task<SecureReadResult> InMemorySecureStore::read(QString key) {
    ++readCount;
    if (readDelayMs > 0) {
        auto t = Clock::instance().sleep(std::chrono::milliseconds(readDelayMs));
        co_await std::move(t);
    }
    // Switches and entries are looked at after the wait, so a test can change them while a delayed
    // read is pending.
    if (failReads) co_return SecureReadResult::failed();
    if (locked) co_return SecureReadResult::failed();
    auto it = entries.constFind(key);
    if (it == entries.constEnd()) co_return SecureReadResult::notFound();
    co_return SecureReadResult::found(*it);
}

QCoro::Task<> InMemorySecureStore::write(QString key, QString value) {
    ++writeCount;
    // Thrown inside the coroutine, so the caller meets it on co_await.
    if (failWrites) throw SecureStoreError("secure store: write refused (test)");
    if (locked) throw SecureStoreError("secure store: the keyring is locked (test)");
    entries.insert(key, value);
    co_return;
}

QCoro::Task<> InMemorySecureStore::remove(QString key) {
    ++removeCount;
    if (failRemoves) throw SecureStoreError("secure store: delete refused (test)");
    if (locked) throw SecureStoreError("secure store: the keyring is locked (test)");
    entries.remove(key);
    co_return;
}

}  // namespace tavrin
