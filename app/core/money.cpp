/*
 * Reads amounts into whole cents and writes cents back as text, keeping no state. Apart from
 * integers in readLenient, every successful reading ends in parseDecimal, which rounds on the
 * decimal digits and applies the range limit. Reals are first turned into their shortest decimal
 * text, so binary error does not reach the rounding. The text writers split the magnitude into
 * units and cents with integer arithmetic and put the sign back themselves.
 */
#include "core/money.h"

#include "core/row_reader.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace tavrin::money {

namespace {

// Reads [-]digits[.digits]; `maxDecimals` (or -1 for any) limits the decimals; rounds to the cent.
std::optional<Cents> parseDecimal(std::string_view text, int maxDecimals) {
    bool negative = false;
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    Cents units = 0;
    int digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        units = units * 10 + (text[i] - '0');
        // Stops long digit runs before the next multiplication by ten could overflow. The bound is
        // one unit loose; the exact limit is checked on the total below.
        if (units > maxCents / 100 + 1) return std::nullopt;
    }
    int cents = 0;
    bool roundUp = false;
    int decimals = 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++decimals) {
            const int d = text[i] - '0';
            // "12.345" gives 30, then 4, then sets roundUp. Later decimals are only counted, so
            // 0.1249 stays at 12 cents.
            if (decimals == 0) cents += d * 10;
            else if (decimals == 1) cents += d;
            else if (decimals == 2) roundUp = d >= 5;  // half away from zero, on the decimal digits themselves
        }
    }
    // Leftover characters refuse the whole text, and so does a text without a digit, such as "",
    // "-" or ".".
    if (i != text.size() || digits + decimals == 0) return std::nullopt;
    if (maxDecimals >= 0 && decimals > maxDecimals) return std::nullopt;
    // The carry may reach the units: 0.995 is 99 + 1 = 100 cents. The sign is applied afterwards,
    // so negative amounts round away from zero too.
    Cents total = units * 100 + cents + (roundUp ? 1 : 0);
    if (total > maxCents) return std::nullopt;
    return negative ? -total : total;
}

// The shortest decimal text of a finite real, never with an exponent.
std::string shortestFixed(double value) {
    // Fixed notation can be long: 1e308 alone takes 309 digits.
    std::array<char, 512> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    if (ec != std::errc()) return {};
    return std::string(buffer.data(), end);
}

std::string integerText(long long value) {
    std::array<char, 32> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    (void)ec;  // 32 characters hold every long long
    return std::string(buffer.data(), end);
}

unsigned long long magnitude(Cents cents) {
    // Negating as unsigned is defined even for the lowest long long, whose positive value does not
    // fit the signed type.
    return cents < 0 ? 0ULL - static_cast<unsigned long long>(cents) : static_cast<unsigned long long>(cents);
}

std::string unsignedText(unsigned long long value) {
    std::array<char, 32> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    (void)ec;
    return std::string(buffer.data(), end);
}

std::string twoDigits(unsigned long long value) {
    std::string s = unsignedText(value % 100);
    return s.size() < 2 ? "0" + s : s;
}

std::string grouped(unsigned long long units) {
    const std::string digits = unsignedText(units);
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A comma goes in wherever the digits still to write are a multiple of three: 1234567 gets
        // one before the 2 and one before the 5.
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// The decimal text of a value as the class overview reads it ("" when it does not read).
std::string overviewDecimal(const Json& value) {
    if (value.is_null() || value.is_discarded()) return {};
    // is_number_integer() is also true for unsigned values, so they are excluded here; those above
    // the signed range would come out wrong. The range limit is left to the callers' parseDecimal.
    if (value.is_number_integer() && !value.is_number_unsigned()) return integerText(value.get<long long>());
    if (value.is_number_unsigned()) return unsignedText(value.get<unsigned long long>());
    double real = 0;
    if (value.is_number_float()) {
        real = value.get<double>();
    } else {
        QString text = rows::asText(value).trimmed();
        text.replace(QLatin1Char(','), QLatin1Char('.'));
        const QByteArray bytes = text.toUtf8();
        const std::string_view view(bytes.constData(), std::size_t(bytes.size()));
        // The parsed cents are dropped on purpose: wholeSuffixedOf needs the original decimals,
        // not an amount already rounded to the cent.
        if (parseDecimal(view, -1)) return std::string(view);
        // An exponent form ("1.2e3"): read as a real, then written back as its shortest decimal.
        const char* first = bytes.constData();
        const char* last = first + bytes.size();
        if (first != last && *first == '+') return {};
        const auto [end, ec] = std::from_chars(first, last, real, std::chars_format::general);
        if (ec != std::errc() || end != last) return {};
    }
    // from_chars also accepts "inf" and "nan", which must not reach the decimal text.
    if (!std::isfinite(real) || std::fabs(real) > double(maxCents) / 100.0) return {};
    return shortestFixed(real);
}

}  // namespace

Cents readOrZero(const Json& value) {
    const std::string text = overviewDecimal(value);
    // Unreadable and out-of-range values count as zero here, so a caller cannot tell them from a
    // real 0.
    if (text.empty()) return 0;
    return parseDecimal(text, -1).value_or(0);
}

QString wholeSuffixedOf(const Json& value) {
    const std::string text = overviewDecimal(value);
    // parseDecimal serves as the check on form and range, which also keeps the units loop below
    // from overflowing.
    if (text.empty() || !parseDecimal(text, -1)) return QStringLiteral("0$");
    std::size_t i = 0;
    const bool negative = text[0] == '-';
    if (negative) ++i;
    unsigned long long units = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) units = units * 10 + unsigned(text[i] - '0');
    // Rounding from the text avoids rounding twice: 1.496 gives "1$", while going through 150
    // cents would give "2$".
    if (i + 1 < text.size() && text[i] == '.' && text[i + 1] >= '5') ++units;  // the first decimal decides, once
    // An amount that rounds to zero loses its minus sign: -0.4 gives "0$".
    std::string out = negative && units > 0 ? "-" : "";
    out += unsignedText(units) + "$";
    return QString::fromStdString(out);
}

std::optional<Cents> readDecimal(std::string_view text) { return parseDecimal(text, -1); }

std::optional<Cents> fromReal(double value) {
    // A coarse filter with one unit of slack; parseDecimal decides the exact limit.
    if (!std::isfinite(value) || std::fabs(value) > double(maxCents) / 100.0 + 1.0) return std::nullopt;
    // Going through the text makes 1.005 give 101 cents; 1.005 * 100 is slightly under 100.5 as a
    // real and would round to 100.
    return parseDecimal(shortestFixed(value), -1);
}

std::optional<Cents> readLenient(const Json& value) {
    if (value.is_null() || value.is_discarded()) return std::nullopt;
    if (value.is_number_integer() || value.is_number_unsigned()) {
        if (value.is_number_unsigned()) {
            const auto v = value.get<unsigned long long>();
            // Integers are whole units, so the limit is compared before multiplying by 100, which
            // could otherwise overflow.
            if (v > static_cast<unsigned long long>(maxCents / 100)) return std::nullopt;
            return static_cast<Cents>(v) * 100;
        }
        const auto v = value.get<long long>();
        if (v > maxCents / 100 || v < -(maxCents / 100)) return std::nullopt;
        return v * 100;
    }
    if (value.is_number_float()) return fromReal(value.get<double>());
    const QString text = rows::asText(value);
    std::string kept;
    kept.reserve(std::size_t(text.size()));
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9') kept += char(u);
        else if (u == u'.' || u == u',') kept += '.';
        else if (u == u'-') kept += '-';
    }
    // Characters are filtered without regard to their place, so the form is judged here: "50-"
    // fails, and a text with no digits leaves nothing to read.
    return parseDecimal(kept, -1);
}

std::optional<Cents> readTyped(const QString& text) {
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const QByteArray bytes = t.toUtf8();
    // Decimals are counted as typed, zeros included, so "10.500" is refused. "1,200" becomes
    // "1.200" and is refused as well, not taken for 1.20.
    return parseDecimal(std::string_view(bytes.constData(), std::size_t(bytes.size())), 2);
}

QString dollars(Cents cents) {
    const unsigned long long m = magnitude(cents);
    std::string out = cents < 0 ? "-$" : "$";
    // twoDigits takes the remainder by 100 itself, so the whole magnitude is passed: 120005 gives
    // "1,200" and "05".
    out += grouped(m / 100) + "." + twoDigits(m);
    return QString::fromStdString(out);
}

QString suffixed(Cents cents) {
    const unsigned long long m = magnitude(cents);
    std::string out = cents < 0 ? "-" : "";
    out += unsignedText(m / 100) + "." + twoDigits(m) + "$";
    return QString::fromStdString(out);
}

QString wholeSuffixed(Cents cents) {
    // Whole units, half away from zero, in integers (a real quotient of a large amount would not be exact).
    const unsigned long long m = magnitude(cents);
    const unsigned long long units = m / 100 + (m % 100 >= 50 ? 1 : 0);
    // -49 cents rounds to zero units and shows "0$"; -50 shows "-1$".
    std::string out = cents < 0 && units > 0 ? "-" : "";
    out += unsignedText(units) + "$";
    return QString::fromStdString(out);
}

QString plainText(Cents cents) {
    const unsigned long long m = magnitude(cents);
    std::string out = cents < 0 ? "-" : "";
    out += unsignedText(m / 100) + "." + twoDigits(m);
    return QString::fromStdString(out);
}

// A single division gives the real nearest to the amount; multiplying by 0.01 would bring in a
// second rounding.
Json toJson(Cents cents) { return Json(static_cast<double>(cents) / 100.0); }

QString numberText(const Json& value) {
    if (value.is_number_integer() && !value.is_number_unsigned()) return QString::fromStdString(integerText(value.get<long long>()));
    if (value.is_number_unsigned()) return QString::fromStdString(unsignedText(value.get<unsigned long long>()));
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // Must come before the ".0" step, which would turn "inf" into "inf.0".
        if (!std::isfinite(d)) return rows::asText(value);
        std::string s = shortestFixed(d);
        if (s.find('.') == std::string::npos) s += ".0";
        return QString::fromStdString(s);
    }
    return rows::asText(value);
}

}  // namespace tavrin::money
