// The app clock of core/clock.h on the system: its time and its timers, and the settable time of the tests.
#include "core/clock.h"

#include <QPointer>
#include <QTimer>
#include <coroutine>
#include <qcoro/qcorotimer.h>
#include <vector>

namespace tavrin {

namespace {
// Sleepers on the settable clock. Each is resumed exactly once, from the event loop, when the clock passes
// its deadline (or goes back to real time). Awaiting the `advanced` signal instead would leave a queued
// call per emission, and a second emission before the first is delivered resumes a finished frame.
struct FakeSleeper {
    qint64 deadline;
    std::coroutine_handle<> handle;
};

std::vector<FakeSleeper>& fakeSleepers() {
    static std::vector<FakeSleeper> sleepers;
    return sleepers;
}

struct FakeSleep {
    qint64 deadline;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) { fakeSleepers().push_back({deadline, h}); }
    void await_resume() const noexcept {}
};

void wakeDue(QObject* context, bool fake, qint64 nowMs) {
    auto& sleepers = fakeSleepers();
    for (auto it = sleepers.begin(); it != sleepers.end();) {
        if (!fake || nowMs >= it->deadline) {
            const std::coroutine_handle<> h = it->handle;
            it = sleepers.erase(it);
            QMetaObject::invokeMethod(context, [h] { h.resume(); }, Qt::QueuedConnection);
        } else {
            ++it;
        }
    }
}
}  // namespace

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
    if (m_fakeMs >= deadline) co_return;
    FakeSleep sleeper{deadline};
    co_await sleeper;
}

void Clock::setFake(const QDateTime& start) {
    m_fake = true;
    m_fakeMs = start.toMSecsSinceEpoch();
    wakeDue(this, m_fake, m_fakeMs);
    Q_EMIT advanced();
}

void Clock::setReal() {
    m_fake = false;
    wakeDue(this, m_fake, m_fakeMs);
    Q_EMIT advanced();
}

void Clock::advance(std::chrono::milliseconds d) {
    m_fakeMs += d.count();
    wakeDue(this, m_fake, m_fakeMs);
    Q_EMIT advanced();
}

void Clock::setNow(const QDateTime& t) {
    m_fakeMs = t.toMSecsSinceEpoch();
    wakeDue(this, m_fake, m_fakeMs);
    Q_EMIT advanced();
}

}  // namespace tavrin
