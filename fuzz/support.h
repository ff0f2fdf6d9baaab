#pragma once
// Shared by the fuzz harnesses: the application object the coroutine services need, and the check that
// turns a broken rule into a finding.
#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>

namespace tavrin::fuzz {

// One QCoreApplication for the whole run (QCoro::waitFor spins its event loop when a task is not done yet).
inline void ensureApp() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
}

namespace detail {
template <typename T>
QCoro::Task<> capture(QCoro::Task<T> task, std::optional<T>& out, std::exception_ptr& error) {
    try {
        out.emplace(co_await std::move(task));
    } catch (...) {
        error = std::current_exception();
    }
}
}  // namespace detail

// Runs a task to its end and gives its result, or throws what it threw. (QCoro::waitFor alone never returns
// when the task ends in an exception.)
template <typename T>
T await(QCoro::Task<T>&& task) {
    std::optional<T> out;
    std::exception_ptr error;
    QCoro::waitFor(detail::capture(std::move(task), out, error));
    if (error) std::rethrow_exception(error);
    return std::move(*out);
}

// A rule that must hold on every input: its failure is a finding (libFuzzer keeps the input).
#define FUZZ_CHECK(cond)                                                                   \
    do {                                                                                   \
        if (!(cond)) {                                                                     \
            std::fprintf(stderr, "rule broken at %s:%d: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                  \
        }                                                                                  \
    } while (0)

inline QByteArray bytesOf(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// What a store or a file hands over: UTF-8 bytes decoded as Qt does (bad sequences become U+FFFD).
inline QString textOf(const uint8_t* data, size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

}  // namespace tavrin::fuzz
