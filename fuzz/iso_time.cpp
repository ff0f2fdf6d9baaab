// The ISO-8601 reader over any text, then the helpers that show or keep a time: the Kinshasa day and hour
// texts and the local "_date" form.
// Rules: the reader gives nothing or a valid time; a time that was read shows as dd/MM/yyyy and HHhmm; its
// "_date" form reads back as the same instant (away from a change of the local offset, where a wall-clock
// time can be missing or twice there).
#include "core/iso_time.h"
#include "core/utils/date_formatter.h"
#include "support.h"

#include <QRegularExpression>

using namespace tavrin;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A zone with daylight saving unless the run asks for another one.
    if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", "Europe/Paris");
    fuzz::ensureApp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = fuzz::textOf(data, size);
    const std::optional<QDateTime> t = parseIso8601(text);
    bool thrown = false;
    try {
        FUZZ_CHECK(parseIso8601OrThrow(text) == *t);
    } catch (const FormatError&) {
        thrown = true;
    }
    FUZZ_CHECK(thrown == !t.has_value());
    if (!t) return 0;
    FUZZ_CHECK(t->isValid());

    static const QRegularExpression dayForm(QStringLiteral("^\\d\\d/\\d\\d/\\d{1,5}$"));
    static const QRegularExpression hourForm(QStringLiteral("^\\d\\dh\\d\\d$"));
    const QString day = DateFormatter::formatDate(*t);
    const QString hour = DateFormatter::formatHeure(*t);
    FUZZ_CHECK(dayForm.match(day).hasMatch());
    FUZZ_CHECK(hourForm.match(hour).hasMatch());
    const QDateTime k = DateFormatter::toKinshasa(*t);
    FUZZ_CHECK(k.offsetFromUtc() == DateFormatter::kinshasaOffset && k == *t);

    const QDateTime local = t->toLocalTime();
    const int year = local.date().year();
    const bool steadyOffset = t->addSecs(-3 * 3600).toLocalTime().offsetFromUtc() == local.offsetFromUtc() &&
                              t->addSecs(3 * 3600).toLocalTime().offsetFromUtc() == local.offsetFromUtc();
    if (year >= 1 && year <= 9999 && steadyOffset) {
        const QString kept = formatLocalIsoMicros(*t);
        const std::optional<QDateTime> back = parseIso8601(kept);
        FUZZ_CHECK(back.has_value() && *back == *t);
        const QString micros = formatLocalIsoMicros(*t, 123);
        const std::optional<QDateTime> backMicros = parseIso8601(micros);
        FUZZ_CHECK(backMicros.has_value() && *backMicros == *t);
    }
    return 0;
}
