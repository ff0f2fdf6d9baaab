#pragma once
// Texts of the band shown above an offline copy. Screen models give the QML `OfflineBanner` its
// `lastUpdateText` from formatDate (a QDateTime never crosses into QML, where it would shift zones).
#include <QDateTime>
#include <QString>
#include <optional>

namespace tavrin {

struct OfflineBanner {
    // "05/03/2025 à 09h07" in the time's own zone; "Non disponible" without a time.
    static QString formatDate(const std::optional<QDateTime>& lastUpdate);
    // The band's whole text.
    static QString text(const std::optional<QDateTime>& lastUpdate);
};

}  // namespace tavrin
