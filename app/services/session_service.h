#pragma once
#include "models/user_session.h"

#include <optional>
#include <qcoro/qcorotask.h>

namespace tavrin {

// The signed-in session, kept in the secure entry "user_session".
class SessionService {
public:
    static SessionService& instance();
    static inline const QString key = QStringLiteral("user_session");

    // Nothing when the entry is absent, unreadable or not a valid session (the entry is left as it is).
    QCoro::Task<std::optional<UserSession>> get();
    // Failures throw.
    QCoro::Task<> save(UserSession session);
    QCoro::Task<> clear();

private:
    SessionService() = default;
};

}  // namespace tavrin
