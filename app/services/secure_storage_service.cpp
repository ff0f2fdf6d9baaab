#include "services/secure_storage_service.h"

#include "core/clock.h"
#include "core/time_limit.h"

#include <QObject>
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
    auto s = store();
    co_await s->write(key, value);
}

QCoro::Task<> SecureStorageService::remove(QString key) {
    m_reads.remove(key);
    auto s = store();
    co_await s->remove(key);
}

}  // namespace tavrin

#include "secure_storage_service.moc"
