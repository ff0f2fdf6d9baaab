#pragma once
// The one host of the app's floating notices: the error and success notices of UiHelpers and the screens'
// own notices. One notice is shown at a time, at the bottom of the main window and above any open sheet or
// dialog (NoticeHostView.qml); notices asked for while one is shown wait in order behind it. A notice belongs to the view that asked for
// it: when that view is gone by the time the notice would show, the notice is dropped. Apart from them, one
// lasting notice (what the person must know for the whole run) stays at the top of the window until dismissed.
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <deque>
#include <optional>
#include <qcoro/qcorotask.h>

class QQmlEngine;
class QJSEngine;

namespace tavrin {

class NoticeHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool showing READ showing NOTIFY currentChanged)
    Q_PROPERTY(QString message READ message NOTIFY currentChanged)
    Q_PROPERTY(QColor background READ background NOTIFY currentChanged)
    Q_PROPERTY(QString lastingMessage READ lastingMessage NOTIFY lastingChanged)

public:
    static NoticeHost& instance();
    static NoticeHost* create(QQmlEngine*, QJSEngine*);

    // Shows `message` in white on `background` for `durationMs`, after the notices already waiting.
    // Nothing happens when `view` is no longer shown (see isShown).
    Q_INVOKABLE void show(QObject* view, const QString& message, const QColor& background, int durationMs);
    // The error and success notices (UiHelpers), for views that ask themselves.
    Q_INVOKABLE void showError(QObject* view, const QString& message);
    Q_INVOKABLE void showSuccess(QObject* view, const QString& message);

    // Shows `message` as the lasting notice (in place of any earlier one) until it is dismissed; it may be set
    // before the window exists.
    void showLasting(const QString& message);
    Q_INVOKABLE void dismissLasting();
    QString lastingMessage() const { return m_lasting; }

    // A view counts as shown while it exists and, for a visual item, while it is part of a window.
    static bool isShown(const QObject* view);

    bool showing() const { return m_current.has_value(); }
    QString message() const { return m_current ? m_current->message : QString(); }
    QColor background() const { return m_current ? m_current->background : QColor(); }
    int waitingCount() const { return static_cast<int>(m_queue.size()); }

    // Hides the current notice and drops the waiting ones.
    void clear();

Q_SIGNALS:
    void currentChanged();
    void lastingChanged();

private:
    struct Notice {
        QPointer<QObject> view;
        QString message;
        QColor background;
        int durationMs = 0;
    };

    NoticeHost() = default;
    QCoro::Task<> run(quint64 generation);

    std::deque<Notice> m_queue;
    std::optional<Notice> m_current;
    QString m_lasting;
    bool m_running = false;
    quint64 m_generation = 0;
};

}  // namespace tavrin
