#include "services/cache_service.h"

#include "core/clock.h"
#include "core/iso_time.h"
#include "platform/preferences_store.h"

namespace tavrin {

namespace {
// How a value is kept: text, integer, real, flag and list of texts as themselves; anything else as JSON text,
// made directly in UTF-8 (the store takes it as it is: a large copy is never converted).
using Stored = std::variant<PrefValue, std::string>;
Stored toStoredJson(const Json& v) {
    const auto jsonText = [&v] { return v.dump(-1, ' ', false, Json::error_handler_t::replace); };
    if (v.is_string()) return PrefValue(QString::fromStdString(v.get<std::string>()));
    if (v.is_number_integer()) {
        if (v.is_number_unsigned() && v.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
            return jsonText();
        return PrefValue(static_cast<qint64>(v.get<std::int64_t>()));
    }
    if (v.is_number_float()) return PrefValue(v.get<double>());
    if (v.is_boolean()) return PrefValue(v.get<bool>());
    return jsonText();
}
Stored toStored(const CacheValue& value) {
    return std::visit(
        [](const auto& v) -> Stored {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Json>) return toStoredJson(v);
            else return PrefValue(v);
        },
        value);
}

// The value and the time of the save, in one write.
void write(const QString& key, const Stored& stored) {
    PreferencesStore::Entry entry{key, PrefValue()};
    if (const std::string* text = std::get_if<std::string>(&stored)) entry.value = std::string_view(*text);
    else entry.value = std::get<PrefValue>(stored);
    preferences().setEntries(
        {std::move(entry), {CacheService::dateKey(key), PrefValue(formatLocalIsoMicros(Clock::instance().now()))}});
}

// A stored text: its JSON value, or the text itself when it is not JSON.
Json fromStoredText(std::string_view utf8) {
    Json decoded = parseUntrustedJson(utf8.data(), utf8.data() + utf8.size());
    if (!decoded.is_discarded()) return decoded;
    // As a text (any byte that is not UTF-8 replaced, as a text read through the toolkit would be).
    return Json(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).toStdString());
}

// A stored value of another kind than text.
Json fromStored(const PrefValue& stored) {
    return std::visit(
        [](const auto& v) -> Json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, QString>) {
                const QByteArray utf8 = v.toUtf8();
                return fromStoredText(std::string_view(utf8.constData(), std::size_t(utf8.size())));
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
    write(key, toStored(value));
    co_return;
}

void CacheService::saveJson(const QString& key, const Json& value) { write(key, toStoredJson(value)); }

QCoro::Task<std::optional<Json>> CacheService::loadFromCache(QString key) {
    std::optional<Json> out;
    preferences().read(
        key, [&out](std::string_view text) { out = fromStoredText(text); },
        [&out](const PrefValue& other) { out = fromStored(other); });
    co_return out;
}

QCoro::Task<std::optional<QDateTime>> CacheService::getCacheDate(QString key) {
    auto stored = preferences().get(dateKey(key));
    if (!stored) co_return std::nullopt;
    const QString* text = std::get_if<QString>(&*stored);
    if (!text) throw FormatError("the saved time of an offline copy is not a text");
    co_return parseIso8601OrThrow(*text).toLocalTime();
}

}  // namespace tavrin
