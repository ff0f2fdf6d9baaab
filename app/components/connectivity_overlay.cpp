/*
 * Decides when the connectivity notice shows, what it says and which way it slides. One initial
 * question and a stream of link values both end in set(), which stores the three visible fields
 * together and signals once. A return to online starts a timed hide, and the epoch counter lets a
 * newer stream value overrule it.
 */
#include "components/connectivity_overlay.h"

#include "core/clock.h"

#include <QPointer>

#if __has_include("services/connectivity_service.h")
#include "services/connectivity_service.h"
#define TAVRIN_HAVE_CONNECTIVITY_SERVICE 1
#endif

namespace tavrin {

ConnectivityOverlayState::ConnectivityOverlayState(QObject* parent) : QObject(parent) {}

QString ConnectivityOverlayState::offlineText() {
    return QStringLiteral("Aucune connexion Internet détectée. Mode hors-ligne activé.");
}

QString ConnectivityOverlayState::backOnlineText() { return QStringLiteral("Connexion Internet rétablie."); }

QString ConnectivityOverlayState::noticeText() const { return m_isOnline ? backOnlineText() : offlineText(); }

void ConnectivityOverlayState::start() {
    if (m_started) return;
    m_started = true;
#ifdef TAVRIN_HAVE_CONNECTIVITY_SERVICE
    auto& service = ConnectivityService::instance();
    service.init();
    askFirst();
    connect(&service, &ConnectivityService::connectivityChanged, this, &ConnectivityOverlayState::linkChanged);
#endif
}

QCoro::Task<> ConnectivityOverlayState::askFirst() {
#ifdef TAVRIN_HAVE_CONNECTIVITY_SERVICE
    QPointer<ConnectivityOverlayState> self(this);
    bool online = true;
    try {
        online = co_await ConnectivityService::instance().isOnline();
    } catch (...) {
        co_return;  // no answer: the stream will tell
    }
    if (!self) co_return;
    firstAnswer(online);
#else
    co_return;
#endif
}

void ConnectivityOverlayState::set(bool online, bool show, bool slidIn) {
    if (m_isOnline == online && m_showNotice == show && m_slidIn == slidIn) return;
    m_isOnline = online;
    m_showNotice = show;
    m_slidIn = slidIn;
    Q_EMIT changed();
}

void ConnectivityOverlayState::firstAnswer(bool online) {
    if (m_firstAnswered || m_streamSeen) return;
    m_firstAnswered = true;
    // Remembered so that the first online value from the stream, after a start without a link,
    // shows the back-online notice.
    if (!online) m_wasOffline = true;
    // The first answer never shows the back-online notice.
    set(online, !online, !online);
}

void ConnectivityOverlayState::linkChanged(bool online) {
    m_streamSeen = true;
    const quint64 epoch = ++m_epoch;  // cancels a pending hide
    if (!online) {
        m_wasOffline = true;
        set(false, true, true);
    } else if (m_wasOffline) {
        set(true, true, true);
        // Not awaited: the hide runs on its own and carries the epoch it belongs to. If offline
        // was epoch 1 and this online value is 2, another drop makes it 3 and the hide for 2 stops
        // at its next check.
        hideLater(epoch);
    } else {
        set(true, false, false);
    }
}

QCoro::Task<> ConnectivityOverlayState::hideLater(quint64 epoch) {
    QPointer<ConnectivityOverlayState> self(this);
    co_await Clock::instance().sleep(kBackOnlineShown);
    // self is tested first, because reading m_epoch on a destroyed object would be invalid.
    if (!self || m_epoch != epoch) co_return;
    set(m_isOnline, m_showNotice, false);  // slide out
    co_await Clock::instance().sleep(kSlide);
    // A value that arrived during the slide-out owns the notice now (it may be the offline one).
    if (!self || m_epoch != epoch) co_return;
    // Cleared only once the notice is gone, so an online value repeated during the wait or the
    // slide shows the notice again for its full time.
    m_wasOffline = false;
    set(m_isOnline, false, false);
}

}  // namespace tavrin
