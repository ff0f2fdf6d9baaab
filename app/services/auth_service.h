#pragma once
// Signing in against the backend with a school code, a matricule and a password, and signing out locally.
#include "core/json.h"
#include "models/user_session.h"
#include "services/auth_exception.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <qcoro/qcorotask.h>

namespace tavrin {

class AuthService {
public:
    static AuthService& instance();

    static constexpr std::chrono::milliseconds sessionSaveTimeout{10000};
    static inline const QString loginFunctionPath = QStringLiteral("/functions/v1/login");

    // Signs in and gives the role code of the signed-in user, or throws AuthException. Every sign-in starts
    // with the sign-in wipe (clearAllStorage). A failed sign-in leaves no stored and no published session.
    QCoro::Task<QString> login(QString matricule, QString password, QString schoolCode);

    // Deletes the stored session, then publishes none. Keeps the remembered accounts and every preference.
    // Failures reach the caller.
    QCoro::Task<> logout();

    // The preferences that the sign-in wipe keeps: keys beginning with "firebase", "com.google",
    // "failed_attempts" or "lockout_until" (case counts), and the key "consent_accepted".
    static bool isKeptPreference(const QString& key);

    // Nothing (null) gives an empty list, a list gives itself, any other value a list of that one value.
    static Json toList(const Json& value);

    // Reads the sign-in function's reply body, whatever its status: the session of the user it names, with the
    // given matricule and school name. A refusal (no row, a blocked account, no user) throws AuthException; a
    // reply of the wrong shape throws another std::exception.
    static UserSession readLoginReply(const QByteArray& body, const QString& matricule, const QString& schoolName);

private:
    AuthService() = default;

    // The sign-in wipe: signs out of the backend's authentication service (failures ignored); then, in one
    // block whose failure ends it silently: deletes the stored session, removes every preference but the kept
    // ones (in one transaction), and publishes no session. The remembered accounts stay. Never fails.
    QCoro::Task<> clearAllStorage();
    QCoro::Task<UserSession> signIn(QString matricule, QString password, QString schoolCode, quint64 number);
    // SessionService::save raced with sessionSaveTimeout on the app clock.
    QCoro::Task<> saveSessionWithin(UserSession session, quint64 number);
    // Registers the messaging client's device token for the session; every failure is ignored.
    QCoro::Task<> registerPushToken(UserSession session);

    quint64 m_signIns = 0;  // numbers the sign-ins, so that a late session write knows whether it is the newest
};

}  // namespace tavrin
