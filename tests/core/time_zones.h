#pragma once
// Runs time-dependent tests under several device time zones.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QTimeZone>
#include <ctime>

namespace tavrin::test {

inline const QList<QByteArray>& deviceTimeZones() {
    static const QList<QByteArray> zones{"Africa/Kinshasa", "UTC", "Africa/Lubumbashi", "Europe/Paris",
                                         "America/New_York"};
    return zones;
}

// Switches the process's local time zone.
inline void setDeviceTimeZone(const QByteArray& zone) {
    qputenv("TZ", zone);
    tzset();
}

// The device's current offset from UTC at `t`, in seconds (checks that the switch took effect).
inline int deviceOffsetAt(const QDateTime& t) { return t.toLocalTime().offsetFromUtc(); }

}  // namespace tavrin::test
