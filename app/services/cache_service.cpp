#include "services/cache_service.h"

#include "core/iso_time.h"
#include "platform/clock.h"
#include "platform/preferences_store.h"

namespace tavrin {

namespace {
// How a value is kept: text, integer, real, flag and list of texts as themselves; anything else as JSON text.
PrefValue toStored(const CacheValue& value) {
    return std::visit(
        [](const auto& v) -> PrefValue {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Json>) {
                if (v.is_string()) return QString::fromStdString(v.template get<std::string>());
                if (v.is_number_integer()) {
                    if (v.is_number_unsigned() &&
                        v.template get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
                        return dumpCompact(v);
                    return static_cast<qint64>(v.template get<std::int64_t>());
                }
                if (v.is_number_float()) return v.template get<double>();
                if (v.is_boolean()) return v.template get<bool>();
                return dumpCompact(v);
            } else {
                return PrefValue(v);
            }
        },
        value);
}

Json fromStored(const PrefValue& stored) {
    return std::visit(
        [](const auto& v) -> Json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, QString>) {
                const std::string text = v.toStdString();
                Json decoded = parseUntrustedJson(text);
                if (decoded.is_discarded()) return Json(text);
                return decoded;
            } else if constexpr (std::is_same_v<T, QStringList>) {
                Json arr = Json::array();
                for (const QString& s : v) arr.push_back(s.toStdString());
                return arr;
            } else {
                return Json(v);
            }
        },
        stored);
}
}  // namespace

QCoro::Task<> CacheService::saveToCache(QString key, CacheValue value) {
    PreferencesStore& store = preferences();
    store.set(key, toStored(value));
    store.set(dateKey(key), formatLocalIsoMicros(Clock::instance().now()));
    co_return;
}

QCoro::Task<std::optional<Json>> CacheService::loadFromCache(QString key) {
    auto stored = preferences().get(key);
    if (!stored) co_return std::nullopt;
    co_return fromStored(*stored);
}

QCoro::Task<std::optional<QDateTime>> CacheService::getCacheDate(QString key) {
    auto stored = preferences().get(dateKey(key));
    if (!stored) co_return std::nullopt;
    const QString* text = std::get_if<QString>(&*stored);
    if (!text) throw FormatError("the saved time of an offline copy is not a text");
    co_return parseIso8601OrThrow(*text).toLocalTime();
}

}  // namespace tavrin
