#include "services/secure_storage_service.h"

#include "platform/clock.h"
#include "services/secure_read_race.h"

#include <qcoro/qcorosignal.h>

namespace tavrin {

namespace {
using detail::ReadRace;

QCoro::Task<> readInto(std::shared_ptr<ReadRace> race, std::shared_ptr<SecureStore> store, QString key) {
    SecureReadResult r = SecureReadResult::failed();
    try {
        r = co_await store->read(key);
    } catch (...) {
        r = SecureReadResult::failed();
    }
    race->settle(std::move(r));
}

QCoro::Task<> timeoutInto(std::shared_ptr<ReadRace> race, std::chrono::milliseconds limit) {
    auto wait = Clock::instance().sleep(limit);
    co_await std::move(wait);
    race->settle(SecureReadResult::failed());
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

void SecureStorageService::setStoreForTesting(std::shared_ptr<SecureStore> store) { m_store = std::move(store); }

QCoro::Task<SecureReadResult> SecureStorageService::readChecked(QString key) {
    auto race = std::make_shared<ReadRace>();
    // Both run on their own; a late result finds the race settled and is dropped.
    auto reading = readInto(race, store(), key);
    if (!race->settled) {
        auto timing = timeoutInto(race, readTimeout);
        if (!race->settled) co_await qCoro(race.get(), &ReadRace::done);
    }
    co_return race->result;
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
