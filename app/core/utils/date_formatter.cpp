/*
 * Shifts an instant to the fixed offset first and reads the date and clock fields from the shifted
 * value, so 23:30 UTC on 31 December gives day 01/01 of the next year and 00h30.
 */
#include "core/utils/date_formatter.h"

namespace tavrin {

namespace {
// Pads with zeros to width 2: 5 gives "05".
QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }
}  // namespace

QDateTime DateFormatter::toKinshasa(const QDateTime& time) {
    if (!time.isValid()) return {};
    return time.toOffsetFromUtc(kinshasaOffset);
}

QString DateFormatter::formatDate(const QDateTime& time) {
    const QDateTime k = toKinshasa(time);
    if (!k.isValid()) return {};
    const QDate d = k.date();
    return twoDigits(d.day()) + QLatin1Char('/') + twoDigits(d.month()) + QLatin1Char('/') + QString::number(d.year());
}

QString DateFormatter::formatHeure(const QDateTime& time) {
    const QDateTime k = toKinshasa(time);
    if (!k.isValid()) return {};
    const QTime t = k.time();
    return twoDigits(t.hour()) + QLatin1Char('h') + twoDigits(t.minute());
}

}  // namespace tavrin
