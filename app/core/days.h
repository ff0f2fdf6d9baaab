#pragma once
// Calendar days as texts, both ways.
//
// Written: the year as a plain number, "-", the month and the day as two digits each ("2025-03-07",
// "999-01-02"): the form the procedures take and the offline copies' keys use. From the year 1000 on it is
// the same as yyyy-MM-dd. isoDayText always pads the year to four digits.
//
// Read: a text that is only a calendar day ("2025-03-07") is that day, in every time zone of the device: it is
// never turned into an instant and so never moves across midnight or into Kinshasa time.
#include <QDate>
#include <QString>
#include <QStringView>
#include <optional>

namespace tavrin::days {

// The year unpadded: "999-01-02", "2025-03-07". An invalid date gives the empty text.
QString dayText(QDate day);
// The year padded to four digits: "0999-01-02", "2025-03-07".
QString isoDayText(QDate day);
// As a person reads it: the day and the month as two digits, the year as a plain number, joined by "/"
// ("05/03/2026", "02/01/999"). An invalid date gives the empty text.
QString shownDayText(QDate day);

// A text that is only a day: one or more digits of year, "-", two digits of month, "-", two digits of day,
// nothing before or after; and a day that exists. Anything else gives nothing.
std::optional<QDate> readBareDay(QStringView text);

// Today on the device (the app clock's local date).
QDate localToday();

}  // namespace tavrin::days
