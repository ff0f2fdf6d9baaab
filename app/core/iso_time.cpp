#include "core/iso_time.h"

#include <QTimeZone>

namespace tavrin {

namespace {

class Reader {
public:
    explicit Reader(const QString& t) : m_t(t) {}
    bool atEnd() const { return m_pos >= m_t.size(); }
    QChar peek() const { return atEnd() ? QChar() : m_t.at(m_pos); }
    bool isDigit() const { return !atEnd() && peek() >= u'0' && peek() <= u'9'; }
    bool take(QChar c) {
        if (peek() != c || atEnd()) return false;
        ++m_pos;
        return true;
    }
    // Exactly n digits.
    std::optional<int> digits(int n) {
        int v = 0;
        for (int i = 0; i < n; ++i) {
            if (!isDigit()) return std::nullopt;
            v = v * 10 + (peek().unicode() - u'0');
            ++m_pos;
        }
        return v;
    }

private:
    const QString& m_t;
    qsizetype m_pos = 0;
};

}  // namespace

std::optional<QDateTime> parseIso8601(const QString& text) {
    Reader r(text);
    auto year = r.digits(4);
    if (!year) return std::nullopt;
    const bool dashed = r.take(u'-');
    auto month = r.digits(2);
    if (!month || (dashed && !r.take(u'-'))) return std::nullopt;
    auto day = r.digits(2);
    if (!day) return std::nullopt;
    const QDate date(*year, *month, *day);
    if (!date.isValid()) return std::nullopt;

    int hour = 0, minute = 0, second = 0, ms = 0;
    if (r.take(u'T') || r.take(u't') || r.take(u' ')) {
        auto h = r.digits(2);
        if (!h) return std::nullopt;
        hour = *h;
        const bool hasMinutes = r.take(u':') || r.isDigit();
        if (hasMinutes) {
            auto m = r.digits(2);
            if (!m) return std::nullopt;
            minute = *m;
            if (r.take(u':') || r.isDigit()) {
                auto s = r.digits(2);
                if (!s) return std::nullopt;
                second = *s;
                if (r.take(u'.') || r.take(u',')) {
                    if (!r.isDigit()) return std::nullopt;
                    int scale = 100;
                    while (r.isDigit()) {
                        const int d = *r.digits(1);
                        ms += d * scale;
                        scale /= 10;
                    }
                }
            }
        }
        if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
    }
    const QTime time(hour, minute, second, ms);
    if (!time.isValid()) return std::nullopt;

    if (r.atEnd()) {
        QDateTime local(date, time, Qt::LocalTime);
        if (!local.isValid()) return std::nullopt;
        return local;
    }
    int offsetSeconds = 0;
    if (r.take(u'Z') || r.take(u'z')) {
        offsetSeconds = 0;
    } else {
        int sign = 0;
        if (r.take(u'+')) sign = 1;
        else if (r.take(u'-')) sign = -1;
        if (sign == 0) return std::nullopt;
        auto oh = r.digits(2);
        if (!oh) return std::nullopt;
        int om = 0;
        if (r.take(u':') || r.isDigit()) {
            auto m = r.digits(2);
            if (!m) return std::nullopt;
            om = *m;
        }
        if (*oh > 23 || om > 59) return std::nullopt;
        offsetSeconds = sign * (*oh * 3600 + om * 60);
    }
    if (!r.atEnd()) return std::nullopt;
    QDateTime utc(date, time, QTimeZone::utc());
    return utc.addSecs(-offsetSeconds);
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
