#pragma once
// The one clock of the app. Real by default; tests switch it to a settable time and advance it.
// Every floor reads the time through this; the system's time and timers behind it are in platform/clock.cpp.
#include <QDateTime>
#include <QObject>
#include <chrono>
#include <qcoro/qcorotask.h>

namespace tavrin {

class Clock : public QObject {
    Q_OBJECT
public:
    static Clock& instance();

    // The current instant (a QDateTime in the device's local time zone).
    QDateTime now() const;
    qint64 nowMs() const { return now().toMSecsSinceEpoch(); }

    // Resumes on the event loop once `d` has passed on this clock.
    // With the real clock this is a timer; with a settable clock it resumes when advance() passes the deadline.
    QCoro::Task<> sleep(std::chrono::milliseconds d);

    // Test control.
    void setFake(const QDateTime& start);
    void setReal();
    bool isFake() const { return m_fake; }
    void advance(std::chrono::milliseconds d);
    void setNow(const QDateTime& t);

Q_SIGNALS:
    void advanced();

private:
    Clock() = default;
    bool m_fake = false;
    qint64 m_fakeMs = 0;
};

}  // namespace tavrin
