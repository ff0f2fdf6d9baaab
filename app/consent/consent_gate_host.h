#pragma once
// The consent gate that every user passes once, laid over the routed application.
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

class QQmlEngine;
class QJSEngine;

namespace tavrin {

class ConsentGateHostState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(bool ticked READ ticked WRITE setTicked NOTIFY tickedChanged)
    Q_PROPERTY(bool canAccept READ ticked NOTIFY tickedChanged)

public:
    static ConsentGateHostState& instance();
    static ConsentGateHostState* create(QQmlEngine*, QJSEngine*);

    // Starts the gate with the stored consent flag: shown when it is false, and then the store is read
    // once more; a flag that has turned true by then hides the gate.
    void start(bool storedFlag);

    bool shown() const { return m_shown; }
    bool ticked() const { return m_ticked; }
    void setTicked(bool t);

    // Writes the consent, waits for the write, then hides the gate. Does nothing while the box is unticked;
    // a failed write leaves the gate shown.
    Q_INVOKABLE void accept();
    QCoro::Task<> acceptAsync();
    // Opens the privacy page in the browser; failures are ignored.
    Q_INVOKABLE void openPrivacy();

    static QUrl privacyUrl();

    void resetForTesting();

Q_SIGNALS:
    void shownChanged();
    void tickedChanged();

private:
    ConsentGateHostState() = default;
    QCoro::Task<> secondRead();
    void hide();

    bool m_shown = false;
    bool m_ticked = false;
    bool m_hiddenForGood = false;
};

}  // namespace tavrin
