#pragma once
// The one time-limit race: an operation against a total duration on the app clock. Whichever ends first
// settles the race; the operation is never cancelled, and when it ends after the limit its result goes to
// `late` (if given), so that it can be taken back or dropped, never shown.
//
//     auto reading = store->read(key);
//     auto raced = raceTimeLimit(std::move(reading), 5s);
//     const TimeLimited<Value> r = co_await std::move(raced);
//     if (r.end == TimeLimited<Value>::End::TimedOut) ...
#include "core/clock.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>


namespace tavrin {

// The result of an operation that gives none.
struct Done {};

template <typename T>
struct TimeLimited {
    enum class End { Finished, Failed, TimedOut };
    End end = End::TimedOut;
    std::optional<T> value;   // Finished: the operation's result
    std::exception_ptr error; // Failed: what it threw
    bool finished() const { return end == End::Finished; }
    bool timedOut() const { return end == End::TimedOut; }
};

namespace detail {

template <typename T>
struct RaceState {
    bool settled = false;
    TimeLimited<T> result;
    std::function<void(TimeLimited<T>)> late;
    // The limit on the real clock: stopped as soon as the race is settled, so that a finished operation
    // leaves no timer running until its limit (thousands of them slow every timer of the thread down).
    std::unique_ptr<QTimer> limit;
    // The race itself while it waits for either end.
    std::coroutine_handle<> waiter;

    // `queueOn` null: the operation ended, and the race goes on at once (its caller resumes in the same turn
    // of the event loop, as it would awaiting the operation itself). Else the limit ran out: the race goes on
    // from the event loop of `queueOn`'s thread, never inside the timer's own signal.
    void settle(TimeLimited<T> r, QObject* queueOn) {
        if (settled) return;
        settled = true;
        if (limit) limit->stop();
        result = std::move(r);
        if (!waiter) return;
        const std::coroutine_handle<> race = std::exchange(waiter, {});
        if (!queueOn) {
            race.resume();
            return;
        }
        QMetaObject::invokeMethod(queueOn, [race] { race.resume(); }, Qt::QueuedConnection);
    }
};

// Suspends the race until it is settled (at once when it already is).
template <typename T>
struct RaceSettled {
    RaceState<T>* state;
    bool await_ready() const noexcept { return state->settled; }
    void await_suspend(std::coroutine_handle<> race) noexcept { state->waiter = race; }
    void await_resume() const noexcept {}
};

template <typename T>
QCoro::Task<> runOperation(std::shared_ptr<RaceState<T>> state, QCoro::Task<T> work) {
    TimeLimited<T> r;
    try {
        r.value.emplace(co_await std::move(work));
        r.end = TimeLimited<T>::End::Finished;
    } catch (...) {
        r.error = std::current_exception();
        r.end = TimeLimited<T>::End::Failed;
    }
    if (state->settled) {
        if (state->late) state->late(std::move(r));
        co_return;
    }
    // This frame stays alive while the race goes on: the state it holds outlives the call.
    state->settle(std::move(r), nullptr);
}

template <typename T>
QCoro::Task<> runLimit(std::shared_ptr<RaceState<T>> state, std::chrono::milliseconds limit) {
    auto wait = Clock::instance().sleep(limit);
    co_await std::move(wait);
    TimeLimited<T> r;
    r.end = TimeLimited<T>::End::TimedOut;
    state->settle(std::move(r), &Clock::instance());
}

inline QCoro::Task<Done> asValue(QCoro::Task<> work) {
    co_await std::move(work);
    co_return Done{};
}

}  // namespace detail

template <typename T>
QCoro::Task<TimeLimited<T>> raceTimeLimit(QCoro::Task<T> work, std::chrono::milliseconds limit,
                                          std::function<void(TimeLimited<T>)> late = {}) {
    auto state = std::make_shared<detail::RaceState<T>>();
    state->late = std::move(late);
    auto operation = detail::runOperation<T>(state, std::move(work));
    if (!state->settled) {
        if (Clock::instance().isFake()) {
            auto timing = detail::runLimit<T>(state, limit);
        } else {
            state->limit = std::make_unique<QTimer>();
            state->limit->setSingleShot(true);
            state->limit->setTimerType(Qt::PreciseTimer);
            detail::RaceState<T>* raw = state.get();  // the timer belongs to the state: it never outlives it
            QObject::connect(state->limit.get(), &QTimer::timeout, [raw] {
                TimeLimited<T> r;
                r.end = TimeLimited<T>::End::TimedOut;
                raw->settle(std::move(r), raw->limit.get());
            });
            state->limit->start(limit);
        }
        co_await detail::RaceSettled<T>{state.get()};
    }
    TimeLimited<T> out = std::move(state->result);
    co_return out;
}

// The same for an operation without a result.
inline QCoro::Task<TimeLimited<Done>> raceTimeLimit(QCoro::Task<> work, std::chrono::milliseconds limit,
                                                              std::function<void(TimeLimited<Done>)> late = {}) {
    auto wrapped = detail::asValue(std::move(work));
    auto raced = raceTimeLimit<Done>(std::move(wrapped), limit, std::move(late));
    co_return co_await std::move(raced);
}

}  // namespace tavrin
