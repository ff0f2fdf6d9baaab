#pragma once
// Test helpers for code that talks to the backend: the local stand-in on an ephemeral loopback port with the
// app's backend client pointed at it, and ways to run a task to its end (or watch it) from a test.
#include "core/app_exception.h"
#include "dev_backend.h"
#include "platform/backend_client.h"
#include "support/await.h"

#include <QMetaType>
#include <QString>
#include <QtGlobal>
#include <exception>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>

namespace tavrin::test {

inline const QString kTestAnonKey = QStringLiteral("test-anon-key");

// The stand-in backend, started in the constructor; the backend client points at it.
class LocalBackend {
public:
    explicit LocalBackend(dev::DevJson scenario = dev::DevJson::object()) {
        server.setScenario(std::move(scenario));
        server.start();
        pointClientHere();
    }
    ~LocalBackend() {
        // Closing the client's idle connections first lets the server's workers end at once.
        BackendClient::instance().network().clearConnectionCache();
        server.stop();
    }
    LocalBackend(const LocalBackend&) = delete;
    LocalBackend& operator=(const LocalBackend&) = delete;

    void pointClientHere() { BackendClient::instance().initialize(url(), kTestAnonKey); }
    QString url() const { return QString::fromStdString(server.baseUrl()); }
    // A fresh start of a test: this scenario, no recorded requests, no counted connections.
    void reset(dev::DevJson scenario) {
        server.setScenario(std::move(scenario));
        server.clearRequests();
        server.resetConnectionCount();
        pointClientHere();
    }
    std::vector<std::string> procedures() const { return server.procedures(); }

    dev::DevBackend server;
};

// The demo scenario (devbackend/scenarios/demo.json with its demo.d/ fragments) of the source tree.
inline std::string demoScenarioPath() {
    return qEnvironmentVariable("TAVRIN_TEST_SOURCE_DIR").toStdString() + "/devbackend/scenarios/demo.json";
}
inline dev::DevJson demoScenario() { return dev::DevBackend::readScenarioFile(demoScenarioPath()); }

// A task started now and watched from the test: done(), then value() or error().
template <typename T>
class Running {
public:
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    struct State {
        bool done = false;
        std::optional<Value> value;
        std::exception_ptr error;
    };

    explicit Running(QCoro::Task<T> task) : m_state(std::make_shared<State>()) {
        m_runner = drive(std::move(task), m_state);
    }
    bool done() const { return m_state->done; }
    bool waitDone(int ms = 15000) const {
        auto state = m_state;
        return waitUntil([state] { return state->done; }, ms);
    }
    std::exception_ptr error() const { return m_state->error; }
    Value value() const {
        if (m_state->error) std::rethrow_exception(m_state->error);
        if (!m_state->value) throw std::logic_error("the task has not finished");
        return *m_state->value;
    }

private:
    static QCoro::Task<> drive(QCoro::Task<T> task, std::shared_ptr<State> state) {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                state->value = std::monostate{};
            } else {
                state->value = co_await std::move(task);
            }
        } catch (...) {
            state->error = std::current_exception();
        }
        state->done = true;
    }

    std::shared_ptr<State> m_state;
    QCoro::Task<> m_runner;
};

// Runs a task to its end and gives its value; rethrows its failure. Throws when it takes longer than `ms`.
template <typename T>
typename Running<T>::Value run(QCoro::Task<T> task, int ms = 15000) {
    Running<T> running(std::move(task));
    if (!running.waitDone(ms)) throw std::runtime_error("the task did not finish in time");
    return running.value();
}

// What a finished task threw, as E; nothing when it succeeded or threw something else.
template <typename E, typename T>
std::optional<E> errorAs(const Running<T>& running) {
    if (!running.error()) return std::nullopt;
    try {
        std::rethrow_exception(running.error());
    } catch (const E& e) {
        return e;
    } catch (...) {
        return std::nullopt;
    }
}

// Runs a task to its end and gives what it threw as E; nothing when it succeeded or threw something else.
template <typename E, typename T>
std::optional<E> failure(QCoro::Task<T> task, int ms = 15000) {
    Running<T> running(std::move(task));
    if (!running.waitDone(ms)) throw std::runtime_error("the task did not finish in time");
    return errorAs<E>(running);
}

// The code of the AppException that a finished task raised; "" when it raised none or something else.
template <typename T>
QString appExceptionCode(const Running<T>& running) {
    if (!running.error()) return QString();
    try {
        std::rethrow_exception(running.error());
    } catch (const AppException& e) {
        return e.code();
    } catch (...) {
        return QString();
    }
}

// The compact JSON text of a value, for comparisons.
template <typename J>
QString jsonText(const J& j) {
    return QString::fromStdString(j.dump());
}

}  // namespace tavrin::test

Q_DECLARE_METATYPE(tavrin::dev::DevJson)
