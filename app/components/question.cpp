#include "components/question.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace tavrin {

Question::Question(QObject* parent) : QObject(parent) {}

Question::~Question() { finish(QVariant(), false); }

void Question::finish(const QVariant& value, bool notify) {
    if (!m_state) return;
    std::shared_ptr<State> state = std::move(m_state);
    m_state.reset();
    state->value = value;
    state->done = true;
    if (state->waiting) {
        // Resumed from the event loop: the caller of answer() (a popup's button) is never re-entered, and a
        // question destroyed with its owner leaves nothing for the coroutine to touch but its own frame.
        QObject* context = QCoreApplication::instance();
        if (context) {
            QMetaObject::invokeMethod(
                context, [state] { state->waiting.resume(); }, Qt::QueuedConnection);
        } else {
            state->waiting.resume();
        }
    }
    if (notify) Q_EMIT pendingChanged();
}

QCoro::Task<QVariant> Question::ask(QVariantMap request) {
    finish(QVariant(), true);  // a question still open is answered no
    auto state = std::make_shared<State>();
    m_state = state;
    m_request = std::move(request);
    Q_EMIT pendingChanged();
    Q_EMIT asked(m_request);
    // `state` is kept by this frame: the answer survives the question object.
    Awaiter awaiter{state};  // named: a temporary holding a shared_ptr inside co_await is freed twice by GCC 12
    QVariant value = co_await awaiter;
    co_return value;
}

QCoro::Task<bool> Question::confirm(QVariantMap request) {
    auto question = ask(std::move(request));
    const QVariant value = co_await std::move(question);
    co_return value.isValid() && value.typeId() == QMetaType::Bool && value.toBool();
}

void Question::answer(const QVariant& value) { finish(value, true); }

void Question::dismiss() { finish(QVariant(), true); }

}  // namespace tavrin
