// CacheService.loadFromCache and getCacheDate over stored entries of every kind (the in-memory preferences
// store double): the value entry K and the time entry K_date each absent, a text, an integer, a real, a flag
// or a list of texts.
// Rules: loadFromCache never throws, gives nothing for an absent entry, a text that is JSON as its decoded
// value and any other text as a JSON string; getCacheDate gives nothing when absent, a valid time for a
// readable text, and else FormatError - nothing else.
#include "core/iso_time.h"
#include "platform/preferences_store.h"
#include "services/cache_service.h"
#include "support.h"
#include "support/in_memory_preferences_store.h"

#include <cstring>
#include <fuzzer/FuzzedDataProvider.h>

using namespace tavrin;

namespace {
std::shared_ptr<InMemoryPreferencesStore> store;
const QString kKey = QStringLiteral("cache_fuzz");

QString takeText(FuzzedDataProvider& in, size_t max) {
    const std::string bytes = in.ConsumeRandomLengthString(max);
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

// An entry of a kind chosen by the input; nothing for "absent".
std::optional<PrefValue> takeEntry(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange<int>(0, 5)) {
    case 0: return std::nullopt;
    case 1: return PrefValue(takeText(in, 4096));
    case 2: return PrefValue(in.ConsumeIntegral<qint64>());
    case 3: {
        double d = 0;
        if (in.remaining_bytes() >= sizeof d) {
            const auto raw = in.ConsumeBytes<uint8_t>(sizeof d);
            std::memcpy(&d, raw.data(), sizeof d);  // every bit pattern: NaN, infinities, denormals
        }
        return PrefValue(d);
    }
    case 4: return PrefValue(in.ConsumeBool());
    default: {
        QStringList list;
        const int n = in.ConsumeIntegralInRange<int>(0, 8);
        for (int i = 0; i < n; ++i) list << takeText(in, 64);
        return PrefValue(list);
    }
    }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::ensureApp();
    store = std::make_shared<InMemoryPreferencesStore>();
    setPreferencesForTesting(store);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    store->entries.clear();
    const std::optional<PrefValue> date = takeEntry(in);
    const std::optional<PrefValue> value = takeEntry(in);
    if (value) store->entries.insert(kKey, *value);
    if (date) store->entries.insert(CacheService::dateKey(kKey), *date);

    CacheService cache;
    const std::optional<Json> loaded = fuzz::await(cache.loadFromCache(kKey));
    FUZZ_CHECK(loaded.has_value() == value.has_value());
    if (loaded) {
        if (const QString* text = std::get_if<QString>(&*value)) {
            const Json decoded = parseUntrustedJson(text->toStdString());
            FUZZ_CHECK(*loaded == (decoded.is_discarded() ? Json(text->toStdString()) : decoded));
        } else if (const QStringList* list = std::get_if<QStringList>(&*value)) {
            FUZZ_CHECK(loaded->is_array() && loaded->size() == size_t(list->size()));
        } else {
            FUZZ_CHECK(loaded->is_primitive() && !loaded->is_string() && !loaded->is_null());
        }
        // What a screen does with a copy: keep it, show or save its JSON text.
        const Json kept = *loaded;
        (void)dumpCompact(kept);
    }

    std::optional<QDateTime> when;
    bool formatError = false;
    try {
        when = fuzz::await(cache.getCacheDate(kKey));
    } catch (const FormatError&) {
        formatError = true;
    }
    if (!date) FUZZ_CHECK(!when && !formatError);
    if (when) {
        FUZZ_CHECK(when->isValid());
        const QString* text = std::get_if<QString>(&*date);
        FUZZ_CHECK(text && parseIso8601(*text).has_value());
    }
    if (formatError) {
        const QString* text = std::get_if<QString>(&*date);
        FUZZ_CHECK(!text || !parseIso8601(*text).has_value());
    }
    return 0;
}
