/*
 * Keeps the session as JSON text under one fixed key of the secure storage service and parses it
 * back on reading. The try covers the parsing alone: text that does not parse counts as no
 * session.
 */
#include "services/session_service.h"

#include "services/secure_storage_service.h"

namespace tavrin {

SessionService& SessionService::instance() {
    static SessionService s;
    return s;
}

QCoro::Task<std::optional<UserSession>> SessionService::get() {
    auto text = co_await SecureStorageService::instance().read(key);
    if (!text) co_return std::nullopt;
    try {
        co_return UserSession::fromJson(*text);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<> SessionService::save(UserSession session) {
    co_await SecureStorageService::instance().write(key, session.toJson());
}

QCoro::Task<> SessionService::clear() { co_await SecureStorageService::instance().remove(key); }

}  // namespace tavrin
