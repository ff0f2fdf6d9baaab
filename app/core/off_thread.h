#pragma once
// Work too long for the interface thread (decoding a large reply), run on the shared thread pool while the
// calling coroutine waits; it resumes on the interface thread's event loop with the result or what the work
// threw. The work must touch nothing the interface thread uses meanwhile.
//
//     auto decoding = runOffThread([body] { return decode(body); });
//     const Json value = co_await std::move(decoding);
#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <type_traits>
#include <utility>

namespace tavrin {

namespace detail {

template <typename R>
struct OffThreadState {
    std::optional<R> value;
    std::exception_ptr error;
};

template <typename R, typename F>
struct OffThreadRun {
    std::shared_ptr<OffThreadState<R>> state;
    F work;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> caller) {
        QThreadPool::globalInstance()->start([state = state, work = std::move(work), caller]() mutable {
            try {
                state->value.emplace(work());
            } catch (...) {
                state->error = std::current_exception();
            }
            QMetaObject::invokeMethod(QCoreApplication::instance(), [caller] { caller.resume(); }, Qt::QueuedConnection);
        });
    }
    void await_resume() const noexcept {}
};

}  // namespace detail

template <typename F>
QCoro::Task<std::invoke_result_t<F>> runOffThread(F work) {
    using R = std::invoke_result_t<F>;
    auto state = std::make_shared<detail::OffThreadState<R>>();
    // Named, not a temporary of the co_await expression: GCC 12 would destroy the work twice.
    detail::OffThreadRun<R, F> running{state, std::move(work)};
    co_await running;
    if (state->error) std::rethrow_exception(state->error);
    co_return std::move(*state->value);
}

}  // namespace tavrin
