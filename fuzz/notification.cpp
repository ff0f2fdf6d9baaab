// NotificationModel.fromJson over any JSON value. Rules: a bad row ends in std::invalid_argument or
// FormatError; a row that was read has a valid UTC creation time that the date helpers can show.
#include "core/iso_time.h"
#include "core/utils/date_formatter.h"
#include "models/notification_model.h"
#include "support.h"

using namespace tavrin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Json row = Json::parse(data, data + size, nullptr, false);
    if (row.is_discarded()) return -1;
    try {
        const NotificationModel n = NotificationModel::fromJson(row);
        FUZZ_CHECK(n.createdAt.isValid());
        FUZZ_CHECK(n.createdAt.timeSpec() == Qt::UTC);
        FUZZ_CHECK(!DateFormatter::formatDate(n.createdAt).isEmpty());
        FUZZ_CHECK(!DateFormatter::formatHeure(n.createdAt).isEmpty());
    } catch (const std::invalid_argument&) {
    } catch (const FormatError&) {
    }
    return 0;
}
