/*
 * Writes calendar days as text in three layouts and reads a bare day back. The writers return an
 * empty string for an invalid date; the reader splits the text from its right end and leaves it to
 * QDate to decide whether the day exists.
 */
#include "core/days.h"

#include "core/clock.h"

namespace tavrin::days {

namespace {
QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

bool allDigits(QStringView s) {
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}
}  // namespace

QString dayText(QDate day) {
    if (!day.isValid()) return {};
    return QString::number(day.year()) + QLatin1Char('-') + twoDigits(day.month()) + QLatin1Char('-') + twoDigits(day.day());
}

QString isoDayText(QDate day) {
    if (!day.isValid()) return {};
    const int y = day.year();
    const QString year = y < 0 ? QString::number(y) : QStringLiteral("%1").arg(y, 4, 10, QLatin1Char('0'));
    return year + QLatin1Char('-') + twoDigits(day.month()) + QLatin1Char('-') + twoDigits(day.day());
}

QString shownDayText(QDate day) {
    if (!day.isValid()) return {};
    return twoDigits(day.day()) + QLatin1Char('/') + twoDigits(day.month()) + QLatin1Char('/') + QString::number(day.year());
}

std::optional<QDate> readBareDay(QStringView text) {
    const qsizetype n = text.size();
    // The year varies in length, so the dashes are found from the end: in "999-01-02" they sit at
    // 6 and 3. Fewer than seven characters would leave no year.
    if (n < 7 || text[n - 3] != QLatin1Char('-') || text[n - 6] != QLatin1Char('-')) return std::nullopt;
    const QStringView year = text.first(n - 6);
    const QStringView month = text.sliced(n - 5, 2);
    const QStringView day = text.sliced(n - 2, 2);
    // Six digits at most keep the year within int; a leading minus is not a digit, so negative
    // years give nothing.
    if (!allDigits(year) || year.size() > 6 || !allDigits(month) || !allDigits(day)) return std::nullopt;
    const QDate d(year.toInt(), month.toInt(), day.toInt());
    if (!d.isValid()) return std::nullopt;
    return d;
}

QDate localToday() { return Clock::instance().now().toLocalTime().date(); }

}  // namespace tavrin::days
