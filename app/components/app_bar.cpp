/*
 * Turns the stored session into the initials shown in the avatar. refresh() starts a read that
 * nobody awaits, and its result goes through setSession, which signals only when the initials
 * differ.
 */
#include "components/app_bar.h"

#include "components/initials.h"

#include <QPointer>

#if __has_include("services/session_service.h")
#include "services/session_service.h"
#define TAVRIN_HAVE_SESSION_SERVICE 1
#endif

namespace tavrin {

QString TavAppBarState::getInitials(const QString& fullName) { return initialsOf(fullName); }

void TavAppBarState::setSession(const std::optional<UserSession>& session) {
    const QString initials = session ? initialsOf(session->fullName) : QString();
    if (initials == m_initials) return;
    m_initials = initials;
    Q_EMIT initialsChanged();
}

void TavAppBarState::refresh() { readSession(); }

QCoro::Task<> TavAppBarState::readSession() {
#ifdef TAVRIN_HAVE_SESSION_SERVICE
    QPointer<TavAppBarState> self(this);
    std::optional<UserSession> session;
    try {
        session = co_await SessionService::instance().get();
    } catch (...) {
        session.reset();  // a failed read only leaves out the avatar
    }
    // The object may be destroyed while the read is suspended, so no member is touched before this
    // check.
    if (!self) co_return;
    setSession(session);
#else
    co_return;
#endif
}

}  // namespace tavrin
