#include "platform/clock.h"

#include <QPointer>
#include <QTimer>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

namespace tavrin {

Clock& Clock::instance() {
    static Clock* clock = new Clock();
    return *clock;
}

QDateTime Clock::now() const {
    if (m_fake) return QDateTime::fromMSecsSinceEpoch(m_fakeMs);
    return QDateTime::currentDateTime();
}

QCoro::Task<> Clock::sleep(std::chrono::milliseconds d) {
    if (!m_fake) {
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        timer.start(d);
        co_await timer;
        co_return;
    }
    const qint64 deadline = m_fakeMs + d.count();
    while (m_fake && m_fakeMs < deadline) {
        co_await qCoro(this, &Clock::advanced);
    }
}

void Clock::setFake(const QDateTime& start) {
    m_fake = true;
    m_fakeMs = start.toMSecsSinceEpoch();
    Q_EMIT advanced();
}

void Clock::setReal() {
    m_fake = false;
    Q_EMIT advanced();
}

void Clock::advance(std::chrono::milliseconds d) {
    m_fakeMs += d.count();
    Q_EMIT advanced();
}

void Clock::setNow(const QDateTime& t) {
    m_fakeMs = t.toMSecsSinceEpoch();
    Q_EMIT advanced();
}

}  // namespace tavrin
