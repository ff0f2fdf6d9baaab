#pragma once
#include "core/json.h"

#include <QDateTime>
#include <QString>

namespace tavrin {

// One report-card row.
struct ReportCard {
    QString id;
    QString term;
    QString fileUrl;
    QString fileFormat;
    bool released = false;
    bool parentPresenceValidated = false;
    QDateTime uploadedAt;  // UTC

    // Throws std::invalid_argument on a wrong type or missing key, FormatError when "uploaded_at"
    // is not a time.
    static ReportCard fromJson(const Json& row);

    bool operator==(const ReportCard&) const = default;
};

}  // namespace tavrin
