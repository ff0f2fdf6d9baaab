#pragma once
#include "models/user_session.h"

#include <QObject>
#include <optional>

namespace tavrin {

// The published session that the router listens to. Starts with nothing.
class AuthNotifier : public QObject {
    Q_OBJECT
public:
    static AuthNotifier& instance();

    const std::optional<UserSession>& session() const { return m_session; }
    // Replaces the session and emits changed(), every time, also when the value is the same.
    void updateSession(std::optional<UserSession> session);

Q_SIGNALS:
    void changed();

private:
    AuthNotifier() = default;
    std::optional<UserSession> m_session;
};

}  // namespace tavrin
