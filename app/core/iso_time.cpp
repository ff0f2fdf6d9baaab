#include "core/iso_time.h"

#include <QTimeZone>
#include <type_traits>

namespace tavrin {

namespace {

// Reads the characters of a text, as UTF-16 code units or UTF-8 bytes (the digits and signs read are ASCII).
template <typename Ch>
class Reader {
public:
    Reader(const Ch* begin, const Ch* end) : m_p(begin), m_end(end) {}
    bool atEnd() const { return m_p >= m_end; }
    char32_t peek() const { return atEnd() ? 0 : char32_t(std::make_unsigned_t<Ch>(*m_p)); }
    bool isDigit() const { return !atEnd() && peek() >= U'0' && peek() <= U'9'; }
    bool take(char32_t c) {
        if (atEnd() || peek() != c) return false;
        ++m_p;
        return true;
    }
    // Exactly n digits.
    std::optional<int> digits(int n) {
        int v = 0;
        for (int i = 0; i < n; ++i) {
            if (!isDigit()) return std::nullopt;
            v = v * 10 + int(peek() - U'0');
            ++m_p;
        }
        return v;
    }

private:
    const Ch* m_p;
    const Ch* m_end;
};

// The fields of an ISO-8601 time, before any time zone is applied.
struct Fields {
    QDate date;
    int hour = 0, minute = 0, second = 0, ms = 0;
    std::optional<int> offsetSeconds;  // east of UTC; nothing: no zone (the device's local time)
};

template <typename Ch>
std::optional<Fields> readFields(const Ch* begin, const Ch* end) {
    Reader<Ch> r(begin, end);
    Fields f;
    auto year = r.digits(4);
    if (!year) return std::nullopt;
    const bool dashed = r.take(U'-');
    auto month = r.digits(2);
    if (!month || (dashed && !r.take(U'-'))) return std::nullopt;
    auto day = r.digits(2);
    if (!day) return std::nullopt;
    f.date = QDate(*year, *month, *day);
    if (!f.date.isValid()) return std::nullopt;

    if (r.take(U'T') || r.take(U't') || r.take(U' ')) {
        auto h = r.digits(2);
        if (!h) return std::nullopt;
        f.hour = *h;
        const bool hasMinutes = r.take(U':') || r.isDigit();
        if (hasMinutes) {
            auto m = r.digits(2);
            if (!m) return std::nullopt;
            f.minute = *m;
            if (r.take(U':') || r.isDigit()) {
                auto s = r.digits(2);
                if (!s) return std::nullopt;
                f.second = *s;
                if (r.take(U'.') || r.take(U',')) {
                    if (!r.isDigit()) return std::nullopt;
                    int scale = 100;
                    while (r.isDigit()) {
                        const int d = *r.digits(1);
                        f.ms += d * scale;
                        scale /= 10;
                    }
                }
            }
        }
        if (f.hour > 23 || f.minute > 59 || f.second > 59) return std::nullopt;
    }
    if (r.atEnd()) return f;
    if (r.take(U'Z') || r.take(U'z')) {
        f.offsetSeconds = 0;
    } else {
        int sign = 0;
        if (r.take(U'+')) sign = 1;
        else if (r.take(U'-')) sign = -1;
        if (sign == 0) return std::nullopt;
        auto oh = r.digits(2);
        if (!oh) return std::nullopt;
        int om = 0;
        if (r.take(U':') || r.isDigit()) {
            auto m = r.digits(2);
            if (!m) return std::nullopt;
            om = *m;
        }
        if (*oh > 23 || om > 59) return std::nullopt;
        f.offsetSeconds = sign * (*oh * 3600 + om * 60);
    }
    if (!r.atEnd()) return std::nullopt;
    return f;
}

// The instant the fields name: at their zone's offset, or (no zone) in the device's local time; nothing for a
// local time that does not exist (skipped by a change of the clocks).
std::optional<QDateTime> instantOf(const Fields& f) {
    const QTime time(f.hour, f.minute, f.second, f.ms);
    if (!f.offsetSeconds) {
        QDateTime local(f.date, time, Qt::LocalTime);
        if (!local.isValid()) return std::nullopt;
        return local;
    }
    QDateTime utc(f.date, time, QTimeZone::utc());
    return utc.addSecs(-*f.offsetSeconds);
}

}  // namespace

std::optional<QDateTime> parseIso8601(const QString& text) {
    const QStringView view(text);
    const std::optional<Fields> fields = readFields(view.utf16(), view.utf16() + view.size());
    if (!fields) return std::nullopt;
    return instantOf(*fields);
}

std::optional<QDate> dayAtUtcOffset(std::string_view utf8, int offsetSeconds) {
    const std::optional<Fields> f = readFields(utf8.data(), utf8.data() + utf8.size());
    if (!f) return std::nullopt;
    if (!f->offsetSeconds) {
        const std::optional<QDateTime> local = instantOf(*f);
        if (!local) return std::nullopt;
        return local->toOffsetFromUtc(offsetSeconds).date();
    }
    // The seconds from the text's midnight to the same instant at the wanted offset; whole days of them move the day.
    const int seconds = f->hour * 3600 + f->minute * 60 + f->second - *f->offsetSeconds + offsetSeconds;
    const int days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    return f->date.addDays(days);
}

QDateTime parseIso8601OrThrow(const QString& text) {
    auto t = parseIso8601(text);
    if (!t) throw FormatError("not an ISO-8601 time");
    return *t;
}

QString formatLocalIsoMicros(const QDateTime& time, int extraMicros) {
    const QDateTime local = time.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    auto pad = [](int v, int width) { return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0')); };
    QString out = pad(d.year(), 4) + u'-' + pad(d.month(), 2) + u'-' + pad(d.day(), 2) + u'T' + pad(t.hour(), 2) +
                  u':' + pad(t.minute(), 2) + u':' + pad(t.second(), 2) + u'.' + pad(t.msec(), 3);
    if (extraMicros > 0 && extraMicros < 1000) out += pad(extraMicros, 3);
    return out;
}

}  // namespace tavrin
