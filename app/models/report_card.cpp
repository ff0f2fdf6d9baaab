/*
 * Builds a report card from a JSON row, filling defaults for absent optional fields and checking
 * some keys it does not keep. The time is parsed last, after the type checks.
 */
#include "models/report_card.h"

#include "core/iso_time.h"
#include "models/row_rules.h"

namespace tavrin {

ReportCard ReportCard::fromJson(const Json& row) {
    using namespace rowrules;
    if (!row.is_object()) throw std::invalid_argument("ReportCard: the row is not a map");
    ReportCard c;
    // Null or missing falls back to "id"; a number here throws even when "id" is a good text.
    const Json* rcId = find(row, "report_card_id");
    if (rcId && rcId->is_string()) c.id = QString::fromStdString(rcId->get<std::string>());
    else if (!rcId || rcId->is_null()) c.id = requireText(row, "id");
    else throw std::invalid_argument("\"report_card_id\" must be a text or null");
    c.term = requireText(row, "term");
    c.fileUrl = optionalText(row, "file_url").value_or(QString());
    // An empty text is kept; only null or missing becomes "pdf".
    c.fileFormat = optionalText(row, "file_format").value_or(QStringLiteral("pdf"));
    c.released = optionalFlag(row, "released").value_or(false);
    c.parentPresenceValidated = optionalFlag(row, "parent_presence_validated").value_or(false);
    const QString uploaded = requireText(row, "uploaded_at");
    requireText(row, "student_id");
    optionalText(row, "student_name");
    // class_id is looked at only when class_name is null or missing, so beside a class_name text a
    // numeric class_id passes.
    if (!optionalText(row, "class_name")) optionalText(row, "class_id");
    optionalText(row, "file_name");
    c.uploadedAt = parseIso8601OrThrow(uploaded).toUTC();
    return c;
}

}  // namespace tavrin
