/*
 * Builds the band's French text: a fixed lead, then the time, with day, month, hour and minute
 * padded to two digits.
 */
#include "components/offline_banner.h"

namespace tavrin {

namespace {
QString two(int n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); }
}  // namespace

QString OfflineBanner::formatDate(const std::optional<QDateTime>& lastUpdate) {
    // A missing time and an invalid one both end here, before any field is read.
    if (!lastUpdate || !lastUpdate->isValid()) return QStringLiteral("Non disponible");
    const QDate d = lastUpdate->date();
    const QTime t = lastUpdate->time();
    return two(d.day()) + u'/' + two(d.month()) + u'/' + QString::number(d.year()) + QStringLiteral(" à ") +
           two(t.hour()) + u'h' + two(t.minute());
}

QString OfflineBanner::text(const std::optional<QDateTime>& lastUpdate) {
    return QStringLiteral("Données hors ligne - dernière mise à jour : ") + formatDate(lastUpdate);
}

}  // namespace tavrin
