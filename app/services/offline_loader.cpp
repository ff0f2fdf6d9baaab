/*
 * Gives a screen its data from the backend when there is a link and from the stored copy
 * otherwise. The main path sits in one try block, and whatever it throws is kept and leads to a
 * second attempt that uses only the copy. Both paths read the copy through readCopy and apply the
 * request's own check, and the outcome tells the screen which path supplied the data.
 */
#include "services/offline_loader.h"

#include "core/app_exception.h"
#include "core/clock.h"
#include "services/cache_service.h"
#include "services/connectivity_service.h"
#include "services/session_service.h"

#include <stdexcept>

namespace tavrin {

namespace {

using Outcome = OfflineLoadResult::Outcome;

bool usable(const std::optional<UserSession>& s) {
    return s && !s->userId.isEmpty() && !s->schoolId.isEmpty() && !s->role.isEmpty();
}

// The stored copy under `key` with its date: Copy, or NoCopy without one. Throws when the copy has the
// wrong shape or its date cannot be read.
QCoro::Task<OfflineLoadResult> readCopy(QString key, std::function<bool(const Json&)> check) {
    CacheService cache;
    auto loading = cache.loadFromCache(key);
    std::optional<Json> copy = co_await std::move(loading);
    OfflineLoadResult result;
    if (!copy) {
        result.outcome = Outcome::NoCopy;
        co_return result;
    }
    // Checked before the date is read, and data is filled only at the end, so a result that
    // carries data has passed both steps.
    if (!check(*copy)) throw ScreenException::unexpectedReply();
    auto dating = cache.getCacheDate(key);
    result.lastUpdate = co_await std::move(dating);
    result.outcome = Outcome::Copy;
    result.data = std::move(*copy);
    co_return result;
}

}  // namespace

// An empty list passes; [{}, 3] does not, because of the 3.
bool isListOfObjects(const Json& value) {
    if (!value.is_array()) return false;
    for (const Json& row : value)
        if (!row.is_object()) return false;
    return true;
}

QCoro::Task<OfflineLoadResult> loadWithOfflineCopy(OfflineCopyRequest request) {
    std::exception_ptr failure;
    try {
        auto reading = SessionService::instance().get();
        const std::optional<UserSession> session = co_await std::move(reading);
        // With anySession, an empty field goes on to the key and the fetch.
        if (!session || (!request.anySession && !usable(session))) co_return OfflineLoadResult{};

        const QString key = request.key(*session);
        if (request.prepare) {
            auto preparing = request.prepare(*session);
            co_await std::move(preparing);
        }

        auto asking = ConnectivityService::instance().isOnline();
        const bool online = co_await std::move(asking);
        if (online) {
            auto fetching = request.fetch(*session);
            Json reply = co_await std::move(fetching);
            if (!request.check(reply)) throw ScreenException::unexpectedReply();
            // Saved before the move below empties reply. A failed save throws, so a reply that
            // could not be stored goes to the fallback instead of counting as Fresh.
            CacheService().saveJson(key, reply);  // the reply itself, not a copy of it
            OfflineLoadResult result;
            result.outcome = Outcome::Fresh;
            result.data = std::move(reply);
            result.lastUpdate = Clock::instance().now();
            co_return result;
        }
        auto copying = readCopy(key, request.check);
        // Awaited inside the try block, so that a bad copy is caught here too.
        co_return co_await std::move(copying);
    } catch (...) {
        failure = std::current_exception();
    }

    // The fallback: the copy of the session read again.
    try {
        auto reading = SessionService::instance().get();
        const std::optional<UserSession> session = co_await std::move(reading);
        OfflineLoadResult result;
        if (!session) {
            result.outcome = Outcome::Failed;
            result.error = failure;
            co_return result;
        }
        auto copying = readCopy(request.key(*session), request.check);
        result = co_await std::move(copying);
        if (result.outcome == Outcome::NoCopy) {
            // There is nothing to show in place of the failed load, so NoCopy, which means offline
            // without a copy, becomes Failed.
            result.outcome = Outcome::Failed;
            result.error = failure;
        } else {
            result.fallback = true;
            result.error = failure;
        }
        co_return result;
    } catch (...) {
        OfflineLoadResult result;
        result.outcome = Outcome::Unchanged;
        // Reports the first failure, not the one that has just ended the fallback.
        result.error = failure;
        co_return result;
    }
}

}  // namespace tavrin
