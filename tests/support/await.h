#pragma once
// Waiting for tasks, the settable clock and queued resumptions in tests.
#include "core/clock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <chrono>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>

namespace tavrin::test {

// Resumptions after a signal are queued (clock -> store -> race -> caller): let a chain of them run.
// Also call it between two fake-clock scopes, so sleepers of the first end before the second starts.
inline void settle() {
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
}

// Moves the settable clock on and lets the waits it ended resume. Each step is delivered on its own, since a
// wait on the clock resumes from a queued signal.
inline void advanceClock(std::chrono::milliseconds d) {
    QCoreApplication::processEvents();
    Clock::instance().advance(d);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Processes events (real time) until `done` holds or `ms` passed; gives whether it holds.
template <typename F>
bool waitUntil(F done, int ms = 15000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

namespace detail {
template <typename T>
QCoro::Task<> capture(QCoro::Task<T> task, std::optional<T>& value, std::exception_ptr& error, bool& done) {
    try {
        value.emplace(co_await std::move(task));
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
}

inline QCoro::Task<> captureVoid(QCoro::Task<> task, std::exception_ptr& error, bool& done) {
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
}
}  // namespace detail

// Runs a task to its end on a nested event loop and gives its result, or throws what it threw
// (QCoro::waitFor never returns when the task throws).
template <typename T>
T await(QCoro::Task<T>&& task) {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    auto run = detail::capture<T>(std::move(task), value, error, done);
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (error) std::rethrow_exception(error);
    return std::move(*value);
}

inline void await(QCoro::Task<>&& task) {
    std::exception_ptr error;
    bool done = false;
    auto run = detail::captureVoid(std::move(task), error, done);
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (error) std::rethrow_exception(error);
}

// The same, for a task held by value.
template <typename T>
T wait(QCoro::Task<T> task) {
    if constexpr (std::is_void_v<T>)
        await(std::move(task));
    else
        return await(std::move(task));
}

}  // namespace tavrin::test
