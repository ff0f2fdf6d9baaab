#include "services/secure_storage_service.h"

#include "core/clock.h"
#include "core/time_limit.h"
#include "platform/preferences_store.h"

#include <QObject>
#include <cstdio>
#include <qcoro/qcorosignal.h>

namespace tavrin {

// One store read of a key and the answer it gave, once given.
class SharedReadSignal : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void answered();
};

struct SecureStorageService::SharedRead {
    SharedReadSignal signal;
    qint64 startedMs = 0;  // on the app clock
    std::optional<SecureReadResult> result;
};

namespace {
// The list of keys the platform's store may hold; nothing when there is none or it cannot be read.
std::optional<QStringList> heldKeys() {
    try {
        return preferences().getStringList(SecureStorageService::indexKey);
    } catch (const StoreError&) {
        return std::nullopt;
    }
}

QCoro::Task<SecureReadResult> answerOf(std::shared_ptr<SecureStorageService::SharedRead> shared) {
    if (!shared->result) co_await qCoro(&shared->signal, &SharedReadSignal::answered);
    SecureReadResult result = *shared->result;
    co_return result;
}
}  // namespace

SecureStorageService& SecureStorageService::instance() {
    static SecureStorageService s;
    return s;
}

std::shared_ptr<SecureStore> SecureStorageService::store() {
    if (!m_store) m_store = std::make_shared<KeychainSecureStore>();
    return m_store;
}

void SecureStorageService::setStoreForTesting(std::shared_ptr<SecureStore> store) {
    m_store = std::move(store);
    m_reads.clear();
    m_indexed = false;
}

void SecureStorageService::keepIndex() { m_indexed = true; }

void SecureStorageService::startEmptyIndex(PreferencesStore& store) { store.set(indexKey, QStringList{}); }

bool SecureStorageService::knownAbsent(const QString& key) const {
    if (!m_indexed) return false;
    const std::optional<QStringList> held = heldKeys();
    return held && !held->contains(key);
}

// Before the platform's store is written: the list never lacks a key that the store may hold.
void SecureStorageService::noteHeld(const QString& key) {
    if (!m_indexed) return;
    std::optional<QStringList> held = heldKeys();
    if (!held || held->contains(key)) return;
    held->append(key);
    try {
        preferences().set(indexKey, *held);
        return;
    } catch (const StoreError&) {
    }
    // Without the key the list would hide the entry at the next start: the list goes, and every read asks the
    // platform's store again.
    try {
        preferences().remove(indexKey);
    } catch (const StoreError& e) {
        std::fprintf(stderr, "secure store: the list of its keys could not be kept (%s): the entry may be read as "
                             "absent at the next start\n", e.what());
    }
}

// After the platform's store has deleted the key. A list that cannot be written keeps it: the next read
// asks the store, which answers that it is absent.
void SecureStorageService::noteGone(const QString& key) {
    if (!m_indexed) return;
    std::optional<QStringList> held = heldKeys();
    if (!held || !held->contains(key)) return;
    held->removeAll(key);
    try {
        preferences().set(indexKey, *held);
    } catch (const StoreError&) {
    }
}

QCoro::Task<> SecureStorageService::runSharedRead(std::shared_ptr<SecureStore> store, QString key,
                                                  std::shared_ptr<SharedRead> shared) {
    SecureReadResult result;
    try {
        auto reading = store->read(key);
        result = co_await std::move(reading);
    } catch (...) {
        result = SecureReadResult::failed();
    }
    // A write or delete begun meanwhile has already taken this read out of the table.
    if (m_reads.value(key) == shared) m_reads.remove(key);
    shared->result = std::move(result);
    Q_EMIT shared->signal.answered();
}

QCoro::Task<SecureReadResult> SecureStorageService::readChecked(QString key) {
    if (knownAbsent(key)) co_return SecureReadResult::notFound();
    // A read older than the time limit has already given up for its first caller: it is not joined.
    std::shared_ptr<SharedRead> shared = m_reads.value(key);
    const qint64 now = Clock::instance().nowMs();
    if (!shared || now - shared->startedMs >= readTimeout.count()) {
        shared = std::make_shared<SharedRead>();
        shared->startedMs = now;
        m_reads.insert(key, shared);
        runSharedRead(store(), key, shared);  // runs to its end whoever still waits for it
    }
    // A late result is dropped; a failed or timed-out read counts as a failed read.
    auto reading = answerOf(std::move(shared));
    auto raced = raceTimeLimit(std::move(reading), readTimeout);
    TimeLimited<SecureReadResult> r = co_await std::move(raced);
    if (r.finished()) co_return std::move(*r.value);
    co_return SecureReadResult::failed();
}

QCoro::Task<std::optional<QString>> SecureStorageService::read(QString key) {
    auto r = co_await readChecked(key);
    if (r.status == SecureReadResult::Status::Found) co_return r.value;
    co_return std::nullopt;
}

QCoro::Task<> SecureStorageService::write(QString key, QString value) {
    m_reads.remove(key);
    ++m_changes[key];
    noteHeld(key);
    auto s = store();
    co_await s->write(key, value);
}

QCoro::Task<> SecureStorageService::remove(QString key) {
    m_reads.remove(key);
    const quint64 change = ++m_changes[key];
    if (knownAbsent(key)) co_return;
    auto s = store();
    co_await s->remove(key);
    // A write begun meanwhile lands after this delete: its key stays listed.
    if (m_changes.value(key) == change) noteGone(key);
}

}  // namespace tavrin

#include "secure_storage_service.moc"
