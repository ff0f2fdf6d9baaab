#include "services/secure_storage_service.h"

#include "platform/clock.h"
#include "core/time_limit.h"

namespace tavrin {


SecureStorageService& SecureStorageService::instance() {
    static SecureStorageService s;
    return s;
}

std::shared_ptr<SecureStore> SecureStorageService::store() {
    if (!m_store) m_store = std::make_shared<KeychainSecureStore>();
    return m_store;
}

void SecureStorageService::setStoreForTesting(std::shared_ptr<SecureStore> store) { m_store = std::move(store); }

QCoro::Task<SecureReadResult> SecureStorageService::readChecked(QString key) {
    // A late result is dropped; a failed or timed-out read counts as a failed read.
    auto reading = store()->read(key);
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
    auto s = store();
    co_await s->write(key, value);
}

QCoro::Task<> SecureStorageService::remove(QString key) {
    auto s = store();
    co_await s->remove(key);
}

}  // namespace tavrin
