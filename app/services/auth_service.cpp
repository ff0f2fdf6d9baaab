/*
 * Signs a user in against the backend and keeps the preferences, the stored session and the
 * published session in step with the result. A login wipes the local state, takes a number, finds
 * the school by its code, posts the credentials with that school's id, turns the reply into a
 * session, saves it under a time limit and then publishes it. Failures of these steps meet in
 * login, which gives them all the form of an AuthException. The push token comes last and cannot
 * undo a sign-in that has succeeded.
 */
#include "services/auth_service.h"

#include "core/clock.h"
#include "core/time_limit.h"
#include "platform/backend_client.h"
#include "platform/preferences_store.h"
#include "platform/push_messaging.h"
#include "services/account_storage_service.h"
#include "services/auth_notifier.h"
#include "services/session_service.h"

#include <memory>
#include <qcoro/qcorosignal.h>

namespace tavrin {

namespace {

const QString kSchoolNotFound = QStringLiteral("Code établissement introuvable");
const QString kInvalidReply = QStringLiteral("Réponse invalide du serveur");
const QString kBlocked = QStringLiteral("Compte bloqué");
const QString kWrongCredentials = QStringLiteral("Matricule ou mot de passe incorrect");
const QString kSaveTimedOut = QStringLiteral("Timeout : la session n'a pas pu être sauvegardée (10s)");
const QString kSaveFailed = QStringLiteral("Erreur lors de la sauvegarde de la session");
const QString kServerError = QStringLiteral("Erreur serveur : ");
const QString kUnexpected = QStringLiteral("Une erreur inattendue est survenue");

// A reply of the wrong shape; reported as an unexpected error.
class BadReply : public std::exception {
public:
    const char* what() const noexcept override { return "reply of the wrong shape"; }
};

// A missing key and an explicit null look the same to callers. The result refers into row (or to
// the static null), so row must outlive it.
const Json& field(const Json& row, const char* key) {
    static const Json none;
    const auto it = row.find(key);
    return it == row.end() ? none : *it;
}

// A missing, null or non-text value throws BadReply, which login reports with the general message.
// An empty text passes.
QString requireText(const Json& row, const char* key) {
    const Json& v = field(row, key);
    if (!v.is_string()) throw BadReply();
    return toQString(v.get<std::string>());
}

// Deletes the stored session; a failure is ignored.
QCoro::Task<> clearQuietly() {
    try {
        auto clear = SessionService::instance().clear();
        co_await std::move(clear);
    } catch (...) {
    }
}

}  // namespace

AuthService& AuthService::instance() {
    // Created on first use and never deleted, so no destructor runs at exit while other static
    // objects are being torn down.
    static AuthService* service = new AuthService();
    return *service;
}

bool AuthService::isKeptPreference(const QString& key) {
    static const QStringList keptPrefixes{QStringLiteral("firebase"), QStringLiteral("com.google"),
                                          QStringLiteral("failed_attempts"), QStringLiteral("lockout_until")};
    // This key must match in full, whereas the others match by prefix: "lockout_until_x" is kept,
    // "consent_accepted_x" is not.
    if (key == QStringLiteral("consent_accepted")) return true;
    for (const QString& prefix : keptPrefixes)
        if (key.startsWith(prefix, Qt::CaseSensitive)) return true;
    return false;
}

// Lets callers handle no row, a single row and a list of rows in one way: test empty(), then take
// front().
Json AuthService::toList(const Json& value) {
    if (value.is_null()) return Json::array();
    if (value.is_array()) return value;
    return Json::array({value});
}

QCoro::Task<> AuthService::clearAllStorage() {
    // The remote sign-out has its own try block, so that its failure, for instance without a
    // network, does not stop the local wipe below.
    try {
        auto signOut = BackendClient::instance().signOut();
        co_await std::move(signOut);
    } catch (...) {
    }
    try {
        auto clear = SessionService::instance().clear();
        co_await std::move(clear);
        PreferencesStore& prefs = preferences();
        // The keys are gathered first and removed in a single call. This point is reached only
        // when the stored session was deleted: a throw from clear() leaves the preferences and the
        // published session as they were.
        QStringList removed;
        for (const QString& key : prefs.keys())
            if (!isKeptPreference(key)) removed << key;
        prefs.removeKeys(removed);
        AuthNotifier::instance().updateSession(std::nullopt);
    } catch (...) {
    }
}

QCoro::Task<> AuthService::saveSessionWithin(UserSession session, quint64 number) {
    auto writing = SessionService::instance().save(std::move(session));
    // The sign-in fails on the time-out; a write that lands after it must not leave a stored session behind,
    // unless a newer sign-in has started since (its own session is then at stake).
    auto takeBack = [number](TimeLimited<Done> late) {
        // Example: sign-in 3 times out and its write lands late. If m_signIns is still 3, the
        // stored session is deleted; if sign-in 4 has begun, 3 != 4 and the store is left alone. A
        // late write that failed stored nothing to take back.
        if (late.finished() && AuthService::instance().m_signIns == number) {
            // Not awaited: a QCoro task starts at once and runs on by itself, and this one
            // swallows its own failures.
            clearQuietly();
        }
    };
    auto raced = raceTimeLimit(std::move(writing), sessionSaveTimeout, std::move(takeBack));
    const TimeLimited<Done> r = co_await std::move(raced);
    // The two cases differ only in the message: the limit passed first, or the write itself failed
    // in time. Both are AuthExceptions, so login hands them on unchanged.
    if (r.timedOut()) throw AuthException(kSaveTimedOut);
    if (!r.finished()) throw AuthException(kSaveFailed);
}

UserSession AuthService::readLoginReply(const QByteArray& body, const QString& matricule, const QString& schoolName) {
    const Json decoded = parseUntrustedJson(body.constData(), body.constData() + body.size());
    // Text that is not JSON is a wrong shape, while valid JSON without a row (null or an empty
    // list) gets its own message below.
    if (decoded.is_discarded()) throw BadReply();
    // Kept in a local because row, blocked and userId all refer into it.
    const Json rows = toList(decoded);
    if (rows.empty()) throw AuthException(kInvalidReply);
    const Json& row = rows.front();
    if (!row.is_object()) throw BadReply();
    // Looked at before the user id, so that a blocked account is told so even when the reply names
    // no user.
    const Json& blocked = field(row, "is_blocked");
    // The type is tested first because get<bool>() throws on any other type. A missing or null
    // flag lets the reading go on.
    if (blocked.is_boolean() && blocked.get<bool>()) throw AuthException(kBlocked, AuthException::blockedCode);
    const Json& userId = field(row, "user_id");
    // An empty user id names nobody: it reads as a refusal, like a missing one.
    if (userId.is_null() || (userId.is_string() && userId.get<std::string>().empty()))
        throw AuthException(kWrongCredentials);

    UserSession session;
    // Reads the id again as text: a number gets past the refusal test above but ends here as
    // BadReply.
    session.userId = requireText(row, "user_id");
    session.role = requireText(row, "user_role");
    session.schoolId = requireText(row, "user_school_id");
    session.fullName = requireText(row, "user_full_name");
    session.schoolName = schoolName;
    session.matricule = matricule;
    return session;
}

QCoro::Task<UserSession> AuthService::signIn(QString matricule, QString password, QString schoolCode,
                                             quint64 number) {
    // The school, straight from the backend client (no context step, no error mapping).
    Json params = Json::object();
    params["p_code"] = toStd(schoolCode);
    auto lookup = BackendClient::instance().rpc(QStringLiteral("get_school_by_code"), std::move(params));
    const Json schools = toList(co_await std::move(lookup));
    if (schools.empty()) throw AuthException(kSchoolNotFound);
    const Json& school = schools.front();
    if (!school.is_object()) throw BadReply();
    const QString schoolId = requireText(school, "school_id");
    const QString schoolName = requireText(school, "school_name");

    // The sign-in function: its body is read whatever the status.
    Json body = Json::object();
    body["p_school_id"] = toStd(schoolId);
    body["p_matricule"] = toStd(matricule);
    body["p_password"] = toStd(password);
    auto post = BackendClient::instance().postJson(loginFunctionPath, std::move(body),
                                                   BackendClient::defaultJsonHeaders());
    const HttpResult reply = co_await std::move(post);
    const UserSession session = readLoginReply(reply.body, matricule, schoolName);

    // Saving comes before publishing, so a time-out or a failed write leaves this function while
    // no session has been published yet.
    auto save = saveSessionWithin(session, number);
    co_await std::move(save);

    // Saved: from here a failure must take the session back, so that a failed sign-in leaves none.
    std::exception_ptr failure;
    try {
        AuthNotifier::instance().updateSession(session);
        auto remember = AccountStorageService::instance().saveAccount(session);
        co_await std::move(remember);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // A failure of the clean-up is dropped, so that the session is still unpublished and the
        // caller gets the first failure, not this one.
        try {
            auto clear = SessionService::instance().clear();
            co_await std::move(clear);
        } catch (...) {
        }
        AuthNotifier::instance().updateSession(std::nullopt);
        std::rethrow_exception(failure);
    }
    co_return session;
}

// The token request and the upload share one try block, since login awaits this after the session
// is already saved and published.
QCoro::Task<> AuthService::registerPushToken(UserSession session) {
    try {
        auto ask = PushMessaging::instance().getToken();
        const std::optional<QString> token = co_await std::move(ask);
        // An empty token names no device: nothing to register.
        if (!token || token->isEmpty()) co_return;
        Json params = Json::object();
        params["p_fcm_token"] = toStd(*token);
        params["p_role"] = toStd(session.role);
        params["p_school_id"] = toStd(session.schoolId);
        params["p_user_id"] = toStd(session.userId);
        auto send = BackendClient::instance().rpc(QStringLiteral("save_fcm_token"), std::move(params));
        co_await std::move(send);
    } catch (...) {
    }
}

QCoro::Task<QString> AuthService::login(QString matricule, QString password, QString schoolCode) {
    auto wipe = clearAllStorage();
    co_await std::move(wipe);
    // Taken before signIn can save anything. From here on, a late write of an older sign-in no
    // longer counts as the newest and is not taken back.
    const quint64 number = ++m_signIns;

    std::optional<UserSession> session;
    std::exception_ptr failure;
    try {
        auto task = signIn(std::move(matricule), std::move(password), std::move(schoolCode), number);
        session = co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const AuthException&) {
            // Already carries a message for the user and perhaps the blocked code, so it passes as
            // it is. A backend error gets a prefix, and the rest, BadReply included, becomes the
            // general message.
            throw;
        } catch (const BackendError& e) {
            throw AuthException(kServerError + e.message());
        } catch (...) {
            throw AuthException(kUnexpected);
        }
    }

    // session holds a value here, because every path without one has thrown above.
    auto token = registerPushToken(*session);
    co_await std::move(token);
    co_return session->role;
}

QCoro::Task<> AuthService::logout() {
    // Not guarded, unlike the sign-in wipe: if the deletion throws, the published session stays
    // and the caller learns of it.
    auto clear = SessionService::instance().clear();
    co_await std::move(clear);
    AuthNotifier::instance().updateSession(std::nullopt);
}

}  // namespace tavrin
