#pragma once
#include "core/json.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>
#include <variant>

namespace tavrin {

// A value to keep as an offline copy. A Json scalar is kept by its kind (text, integer, real, flag);
// a Json array or object (also an array of texts) and null are kept as their JSON text.
using CacheValue = std::variant<QString, qint64, double, bool, QStringList, Json>;

// Offline copies in the preferences store: the entry K holds the value, K + "_date" the time of the save.
class CacheService {
public:
    CacheService() = default;

    // Stores the value by its kind and the device-local time under key + "_date", both in one write of the
    // store. Throws StoreError.
    QCoro::Task<> saveToCache(QString key, CacheValue value);
    // saveToCache of a JSON value, done before it returns and without copying the value (a large reply
    // that the caller keeps). Throws StoreError.
    void saveJson(const QString& key, const Json& value);
    // Nothing when absent; a stored text is decoded as JSON (a text that is not JSON comes back as a
    // Json string); other kinds come back as stored.
    QCoro::Task<std::optional<Json>> loadFromCache(QString key);
    // The time under key + "_date" (device-local); nothing when absent; FormatError on a bad text.
    QCoro::Task<std::optional<QDateTime>> getCacheDate(QString key);

    static QString dateKey(const QString& key) { return key + QStringLiteral("_date"); }
};

}  // namespace tavrin
