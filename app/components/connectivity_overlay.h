#pragma once
// The state of the connectivity notice laid over every route: a red offline notice that stays while the link
// is down, and a green back-online notice that leaves after 3 seconds. The QML view only slides and paints.
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <qcoro/qcorotask.h>

namespace tavrin {

class ConnectivityOverlayState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isOnline READ isOnline NOTIFY changed)
    Q_PROPERTY(bool showNotice READ showNotice NOTIFY changed)
    Q_PROPERTY(bool slidIn READ slidIn NOTIFY changed)
    Q_PROPERTY(QString noticeText READ noticeText NOTIFY changed)
public:
    static constexpr std::chrono::milliseconds kSlide{350};
    static constexpr std::chrono::milliseconds kBackOnlineShown{3000};

    explicit ConnectivityOverlayState(QObject* parent = nullptr);

    // Binds to ConnectivityService once: init, one isOnline question, then every stream value.
    Q_INVOKABLE void start();

    // The inputs. The service binding calls them; tests drive them directly.
    // The first answer of isOnline: ignored once a stream value has arrived (that value is newer).
    void firstAnswer(bool online);
    // One value of the connectivity stream.
    void linkChanged(bool online);

    bool isOnline() const { return m_isOnline; }
    bool showNotice() const { return m_showNotice; }
    // Where the notice's slide is heading: in place (true) or one notice height above it (false).
    bool slidIn() const { return m_slidIn; }
    bool wasOffline() const { return m_wasOffline; }
    QString noticeText() const;

    static QString offlineText();
    static QString backOnlineText();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> askFirst();
    QCoro::Task<> hideLater(quint64 epoch);
    void set(bool online, bool show, bool slidIn);

    bool m_isOnline = true;
    bool m_showNotice = false;
    bool m_wasOffline = false;
    bool m_slidIn = false;
    bool m_started = false;
    bool m_firstAnswered = false;
    bool m_streamSeen = false;
    // Bumped by every stream value: a pending hide (timer or slide-out) of an older epoch does nothing.
    quint64 m_epoch = 0;
};

}  // namespace tavrin
