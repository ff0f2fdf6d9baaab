#pragma once
// Reading ISO-8601 times and writing the local time form of the offline copies' "_date" entries.
#include <QDateTime>
#include <QString>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace tavrin {

// A text that should hold a time (or another formatted value) and does not.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads an ISO-8601 time: "YYYY-MM-DD" or "YYYYMMDD", optionally followed by "T", "t" or a blank and
// "HH", "HH:MM", "HH:MM:SS" (colons optional) with an optional fraction after "." or ",", then an
// optional zone: "Z"/"z" or +HH, +HHMM, +HH:MM (or -). Without a zone the time is the device's local time.
// A fraction is kept to the millisecond (further digits are dropped). Returns nothing on any other text
// or on a field out of range.
std::optional<QDateTime> parseIso8601(const QString& text);

// The calendar day of the time parseIso8601 reads from the UTF-8 text, at a fixed offset from UTC (seconds, east
// positive): parseIso8601(text)->toOffsetFromUtc(offsetSeconds).date(). A text with a zone is worked out from
// its fields alone; one without a zone is the device's local time. Nothing where parseIso8601 gives nothing.
std::optional<QDate> dayAtUtcOffset(std::string_view utf8, int offsetSeconds);

// parseIso8601, throwing FormatError when the text is not a time.
QDateTime parseIso8601OrThrow(const QString& text);

// The device-local time as "YYYY-MM-DDTHH:MM:SS.mmm", followed by three more digits of microseconds
// when `extraMicros` (0-999, the microseconds below the millisecond) is not zero. No zone designator.
QString formatLocalIsoMicros(const QDateTime& time, int extraMicros = 0);

}  // namespace tavrin
