#pragma once
#include "core/json.h"

#include <QDateTime>
#include <QString>

namespace tavrin {

// One notification row.
struct NotificationModel {
    QString title;
    QString body;
    QDateTime createdAt;  // UTC

    // Requires "id", "title", "body", "created_at" as texts; "notification_type" text or null,
    // "received" flag or null (checked, not kept). "created_at" is read as ISO-8601 (no zone: device-local)
    // and converted to UTC. Throws std::invalid_argument on a wrong type or missing key,
    // FormatError when "created_at" is not a time.
    static NotificationModel fromJson(const Json& row);
};

}  // namespace tavrin
