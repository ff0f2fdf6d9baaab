#pragma once
// The event loop's longest stall: a 1 ms timer whose longest gap between two ticks (or from start() to the
// first tick) is the longest time the loop could not run anything else, as a window would not draw.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>

class StallMeter {
public:
    StallMeter() {
        m_ticks.setTimerType(Qt::PreciseTimer);
        m_ticks.setInterval(1);
        QObject::connect(&m_ticks, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longestMs = std::max(m_longestMs, double(now - m_lastTick) / 1e6);
            m_lastTick = now;
        });
        m_clock.start();
    }
    void start() {
        m_lastTick = m_clock.nsecsElapsed();
        m_ticks.start();
    }
    void stop() { m_ticks.stop(); }
    double longestMs() const { return m_longestMs; }
    // Time since the meter was made.
    double elapsedMs() const { return double(m_clock.nsecsElapsed()) / 1e6; }

private:
    QElapsedTimer m_clock;
    QTimer m_ticks;
    qint64 m_lastTick = 0;
    double m_longestMs = 0;
};
