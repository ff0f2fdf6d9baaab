// ReportCard.fromJson over any JSON value. Rules: a bad row ends in std::invalid_argument or FormatError; a row
// that was read has a valid UTC upload time that the date helpers can show.
#include "core/iso_time.h"
#include "core/utils/date_formatter.h"
#include "models/report_card.h"
#include "support.h"

using namespace tavrin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Json row = Json::parse(data, data + size, nullptr, false);
    if (row.is_discarded()) return -1;  // not a row the backend could send; keep it out of the corpus
    try {
        const ReportCard card = ReportCard::fromJson(row);
        FUZZ_CHECK(card.uploadedAt.isValid());
        FUZZ_CHECK(card.uploadedAt.timeSpec() == Qt::UTC);
        FUZZ_CHECK(!DateFormatter::formatDate(card.uploadedAt).isEmpty());
        FUZZ_CHECK(!DateFormatter::formatHeure(card.uploadedAt).isEmpty());
        FUZZ_CHECK(!card.fileFormat.isNull());
    } catch (const std::invalid_argument&) {
    } catch (const FormatError&) {
    }
    return 0;
}
