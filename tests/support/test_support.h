#pragma once
// Small helpers shared by the tests.
#include "core/clock.h"
// The doubles of the platform layers, for every test that replaces one.
#include "support/fake_link_monitor.h"
#include "support/in_memory_preferences_store.h"
#include "support/in_memory_secure_store.h"

#include <QDateTime>
#include <QString>
#include <QTemporaryDir>
#include <QTimeZone>

namespace tavrin::test {

// Points the app's data, config and cache folders at a fresh temporary folder for this process.
// Call before anything touches QStandardPaths.
QTemporaryDir& isolateAppFolders();

// A UTC instant from its fields.
inline QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone::utc());
}

// Puts the app clock on a settable time for the life of the object.
class FakeClockScope {
public:
    explicit FakeClockScope(const QDateTime& start) { Clock::instance().setFake(start); }
    ~FakeClockScope() { Clock::instance().setReal(); }
    FakeClockScope(const FakeClockScope&) = delete;
    FakeClockScope& operator=(const FakeClockScope&) = delete;
};

}  // namespace tavrin::test
