/*
 * Reads fields from JSON rows whose keys and value types may vary. Each row reader asks
 * firstPresent for the first listed key that holds a value, then converts that one value; if it
 * does not convert, later keys are not tried.
 */
#include "core/row_reader.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tavrin::rows {

const Json* firstPresent(const Json& row, std::initializer_list<std::string_view> keys) {
    if (!row.is_object()) return nullptr;
    for (std::string_view key : keys) {
        auto it = row.find(std::string(key));
        // An explicit null counts as missing, but "", 0 and false count as present. The returned
        // pointer refers into the row and lasts only as long as that element.
        if (it != row.end() && !it->is_null()) return &*it;
    }
    return nullptr;
}

QString asText(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null: return {};
    case Json::value_t::string: return QString::fromStdString(value.get_ref<const std::string&>());
    case Json::value_t::boolean: return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::number_integer: return QString::number(value.get<long long>());
    case Json::value_t::number_unsigned: return QString::number(value.get<unsigned long long>());
    case Json::value_t::number_float: {
        const double d = value.get<double>();
        // Below 9.0e15 a real holds whole numbers exactly and fits long long, so 100.0 reads
        // "100".
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15) return QString::number(static_cast<long long>(d));
        char buf[64];
        // This form may use an exponent, as in "1e+20"; the shortest text of a double fits easily
        // in 64 characters.
        auto res = std::to_chars(buf, buf + sizeof buf, d);  // shortest form, locale-independent
        return QString::fromLatin1(buf, int(res.ptr - buf));
    }
    default: return dumpCompact(value);
    }
}

QString text(const Json& row, std::initializer_list<std::string_view> keys, const QString& fallback) {
    const Json* v = firstPresent(row, keys);
    // The fallback replaces only a missing or null value; an empty string is returned as it is.
    return v ? asText(*v) : fallback;
}

std::optional<QString> optText(const Json& row, std::initializer_list<std::string_view> keys) {
    const Json* v = firstPresent(row, keys);
    if (!v) return std::nullopt;
    return asText(*v);
}

std::optional<long long> optInteger(const Json& row, std::initializer_list<std::string_view> keys) {
    const Json* v = firstPresent(row, keys);
    if (!v) return std::nullopt;
    if (v->is_number_integer()) return v->get<long long>();
    if (v->is_number_unsigned()) {
        const auto u = v->get<unsigned long long>();
        if (u > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) return std::nullopt;
        return static_cast<long long>(u);
    }
    if (v->is_number_float()) {
        const double d = v->get<double>();
        // 12.0 is taken as 12; 12.5 gives nothing and is not truncated.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15) return static_cast<long long>(d);
        return std::nullopt;
    }
    if (v->is_string()) {
        const std::string& s = v->get_ref<const std::string&>();
        long long out = 0;
        auto res = std::from_chars(s.data(), s.data() + s.size(), out);
        // The whole string must be the number: "12 ", "+12" and "12.0" give nothing, as does a
        // value too large for long long.
        if (res.ec == std::errc() && res.ptr == s.data() + s.size() && !s.empty()) return out;
    }
    return std::nullopt;
}

bool flag(const Json& row, std::initializer_list<std::string_view> keys, bool fallback) {
    const Json* v = firstPresent(row, keys);
    if (!v) return fallback;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_number()) return v->get<double>() != 0.0;
    if (v->is_string()) {
        const QString s = QString::fromStdString(v->get_ref<const std::string&>());
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
        if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    }
    // Other strings, "1" and "0" included, as well as arrays and objects, end up with the
    // fallback.
    return fallback;
}

}  // namespace tavrin::rows
