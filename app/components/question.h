#pragma once
// An awaitable question from a screen model to its view: confirmations, pickers and choosers that a flow
// waits for. The model's coroutine awaits ask(); the signal `asked` makes the view open its popup; the view
// answers through answer() or dismiss(). Dismissal, a newer question, or the question going away (with its
// model or view) answers no. The coroutine resumes from the event loop, never inside the view's call, and
// must check its own QPointer after the wait as every coroutine of a QObject does.
#include <QObject>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <coroutine>
#include <memory>
#include <qcoro/qcorotask.h>

namespace tavrin {

class Question : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Questions belong to screen models")
    Q_PROPERTY(bool pending READ isPending NOTIFY pendingChanged)
    Q_PROPERTY(QVariantMap request READ request NOTIFY asked)
public:
    explicit Question(QObject* parent = nullptr);
    ~Question() override;

    // Asks and waits. The answer is the view's value, or an invalid QVariant for no.
    QCoro::Task<QVariant> ask(QVariantMap request = {});
    // Asks a yes-or-no question: true only when the view answers true.
    QCoro::Task<bool> confirm(QVariantMap request = {});

    bool isPending() const { return static_cast<bool>(m_state); }
    QVariantMap request() const { return m_request; }

    // The view's answer; the first answer of a question counts, later ones are ignored.
    Q_INVOKABLE void answer(const QVariant& value);
    // The popup closed without an answer, or the view went away: answers no.
    Q_INVOKABLE void dismiss();

Q_SIGNALS:
    void asked(const QVariantMap& request);
    void pendingChanged();

private:
    struct State {
        std::coroutine_handle<> waiting;
        QVariant value;
        bool done = false;
    };
    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> h) noexcept { state->waiting = h; }
        QVariant await_resume() const { return state->value; }
    };
    void finish(const QVariant& value, bool notify);

    std::shared_ptr<State> m_state;
    QVariantMap m_request;
};

}  // namespace tavrin
