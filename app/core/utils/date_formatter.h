#pragma once
// Dates and hours as the school reads them: Kinshasa wall-clock time, a fixed UTC+1 without daylight saving.
// Results never depend on the device's time zone.
#include <QDateTime>
#include <QString>

namespace tavrin {

class DateFormatter {
public:
    // Kinshasa's offset from UTC, in seconds.
    static constexpr int kinshasaOffset = 3600;

    // The same instant, expressed at UTC+1: its date(), time() and date().dayOfWeek() read as Kinshasa's
    // wall clock. An invalid time gives an invalid time.
    static QDateTime toKinshasa(const QDateTime& time);

    // Day "/" month "/" year of the Kinshasa time: day and month on two digits, the year as a plain number
    // (a year before 1000 has fewer than four digits). An invalid time gives the empty text.
    static QString formatDate(const QDateTime& time);

    // Hours "h" minutes of the Kinshasa time, both on two digits (14h05). An invalid time gives the empty text.
    static QString formatHeure(const QDateTime& time);

    DateFormatter() = delete;
};

}  // namespace tavrin
