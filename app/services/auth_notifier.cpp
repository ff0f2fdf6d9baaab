/*
 * Publishes the current session, storing it before changed() is emitted so that listeners read the
 * new value.
 */
#include "services/auth_notifier.h"

namespace tavrin {

AuthNotifier& AuthNotifier::instance() {
    static AuthNotifier* n = new AuthNotifier();
    return *n;
}

void AuthNotifier::updateSession(std::optional<UserSession> session) {
    m_session = std::move(session);
    Q_EMIT changed();
}

}  // namespace tavrin
