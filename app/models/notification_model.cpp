/*
 * Builds a notification from a JSON row, checking the types first and parsing the time last, so a
 * wrong type is reported before an unreadable time.
 */
#include "models/notification_model.h"

#include "core/iso_time.h"
#include "models/row_rules.h"

namespace tavrin {

NotificationModel NotificationModel::fromJson(const Json& row) {
    using namespace rowrules;
    if (!row.is_object()) throw std::invalid_argument("NotificationModel: the row is not a map");
    // The id is not kept, but a row without one is refused.
    requireText(row, "id");
    NotificationModel n;
    n.title = requireText(row, "title");
    n.body = requireText(row, "body");
    const QString created = requireText(row, "created_at");
    optionalText(row, "notification_type");
    optionalFlag(row, "received");
    // For example, 10:00 at +02:00 is stored as 08:00 UTC.
    n.createdAt = parseIso8601OrThrow(created).toUTC();
    return n;
}

}  // namespace tavrin
