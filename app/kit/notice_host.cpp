/*
 * Shows queued notices one after another through a single coroutine loop on the app clock. show()
 * appends and starts run() when none is going; run() publishes a notice as m_current, sleeps its
 * duration and withdraws it. clear() outdates a sleeping run by raising m_generation.
 */
#include "kit/notice_host.h"

#include "core/clock.h"
#include "kit/ui_helpers.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QQuickItem>
#include <chrono>

namespace tavrin {

NoticeHost& NoticeHost::instance() {
    static NoticeHost* host = new NoticeHost();
    return *host;
}

NoticeHost* NoticeHost::create(QQmlEngine*, QJSEngine*) {
    NoticeHost* host = &instance();
    // The host is a C++ static, so the QML engine must not delete it.
    QJSEngine::setObjectOwnership(host, QJSEngine::CppOwnership);
    return host;
}

bool NoticeHost::isShown(const QObject* view) {
    if (!view) return false;
    if (const auto* item = qobject_cast<const QQuickItem*>(view)) return item->window() != nullptr;
    return true;
}

void NoticeHost::show(QObject* view, const QString& message, const QColor& background, int durationMs) {
    if (!isShown(view)) return;
    m_queue.push_back(Notice{QPointer<QObject>(view), message, background, durationMs});
    if (!m_running) {
        // Set before the call: run() executes at once up to its first sleep, so a show() made from
        // a currentChanged handler finds it running and only queues.
        m_running = true;
        run(m_generation);  // runs on the event loop until the queue is empty
    }
}

void NoticeHost::showError(QObject* view, const QString& message) { UiHelpers::showError(view, message); }

void NoticeHost::showSuccess(QObject* view, const QString& message) { UiHelpers::showSuccess(view, message); }

QCoro::Task<> NoticeHost::run(quint64 generation) {
    while (!m_queue.empty()) {
        Notice next = std::move(m_queue.front());
        m_queue.pop_front();
        if (!isShown(next.view)) continue;
        const auto duration = std::chrono::milliseconds(next.durationMs);
        m_current = std::move(next);
        Q_EMIT currentChanged();
        co_await Clock::instance().sleep(duration);
        if (generation != m_generation) co_return;  // cleared meanwhile: a newer run owns the host
        m_current.reset();
        Q_EMIT currentChanged();
    }
    m_running = false;
}

void NoticeHost::showLasting(const QString& message) {
    if (m_lasting == message) return;
    m_lasting = message;
    Q_EMIT lastingChanged();
}

void NoticeHost::dismissLasting() { showLasting(QString()); }

void NoticeHost::clear() {
    // The pending sleep is not cancelled: the old run wakes later, finds its number outdated and
    // leaves, so a new run may start right away.
    ++m_generation;
    m_queue.clear();
    m_running = false;
    if (m_current) {
        m_current.reset();
        Q_EMIT currentChanged();
    }
}

}  // namespace tavrin
