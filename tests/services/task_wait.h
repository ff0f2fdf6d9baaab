#pragma once
// QCoro 0.8's waitFor never returns when the task throws (its inner coroutine swallows the exception and
// the nested loop is never left). This runs a task to its end and rethrows what it threw.
#include <QCoreApplication>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>

namespace tavrin::test {

// Resumptions after a signal are queued (clock -> store -> race -> caller): let a chain of them run.
// Also call it between two fake-clock scopes, so sleepers of the first end before the second starts.
inline void settle() {
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
}

template <typename T>
T wait(QCoro::Task<T> task) {
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        auto run = [](QCoro::Task<T> t, std::exception_ptr& e) -> QCoro::Task<> {
            try {
                co_await std::move(t);
            } catch (...) {
                e = std::current_exception();
            }
        };
        QCoro::waitFor(run(std::move(task), error));
        if (error) std::rethrow_exception(error);
    } else {
        std::optional<T> result;
        auto run = [](QCoro::Task<T> t, std::exception_ptr& e, std::optional<T>& r) -> QCoro::Task<> {
            try {
                r.emplace(co_await std::move(t));
            } catch (...) {
                e = std::current_exception();
            }
        };
        QCoro::waitFor(run(std::move(task), error, result));
        if (error) std::rethrow_exception(error);
        return std::move(*result);
    }
}

}  // namespace tavrin::test
