/*
 * Keeps the remembered accounts as one JSON text in the secure store. Saving and removing load the
 * whole list through readForUpdate, change it in memory and write all of it back. The update path
 * throws on a failed read so that no write follows, whereas getAccounts answers the same situation
 * with an empty list.
 */
#include "services/account_storage_service.h"

#include "services/secure_storage_service.h"

namespace tavrin {

namespace {
// Decodes the stored list; any damage gives an empty list.
QList<UserSession> decodeAccounts(const QString& text) {
    try {
        const Json j = Json::parse(text.toStdString());
        if (!j.is_array()) return {};
        QList<UserSession> out;
        // An exception on one element ends the loop and drops the accounts decoded before it as
        // well.
        for (const Json& e : j) out << UserSession::fromMap(e);
        return out;
    } catch (const std::exception&) {
        return {};
    }
}

// The school is part of the identity: one user id at two schools counts as two accounts.
bool sameAccount(const UserSession& a, const QString& userId, const QString& schoolId) {
    return a.userId == userId && a.schoolId == schoolId;
}
}  // namespace

AccountStorageService& AccountStorageService::instance() {
    static AccountStorageService s;
    return s;
}

QString AccountStorageService::encodeAccounts(const QList<UserSession>& accounts) {
    // Starting from an explicit array makes an empty list encode as [] and not as null.
    Json arr = Json::array();
    for (const UserSession& a : accounts) arr.push_back(a.toMap());
    return dumpCompact(arr);
}

QCoro::Task<QList<UserSession>> AccountStorageService::getAccounts() {
    auto text = co_await SecureStorageService::instance().read(key);
    if (!text) co_return QList<UserSession>{};
    co_return decodeAccounts(*text);
}

QCoro::Task<QList<UserSession>> AccountStorageService::readForUpdate() {
    const SecureReadResult r = co_await SecureStorageService::instance().readChecked(key);
    switch (r.status) {
    case SecureReadResult::Status::NotFound: co_return QList<UserSession>{};
    case SecureReadResult::Status::Found: co_return decodeAccounts(r.value);
    case SecureReadResult::Status::Failed: break;
    }
    // Writing now would replace accounts we could not read.
    throw SecureStoreError("secure store: the remembered accounts could not be read; nothing was written");
}

QCoro::Task<> AccountStorageService::saveAccount(UserSession session) {
    QList<UserSession> accounts = co_await readForUpdate();
    bool replaced = false;
    for (UserSession& a : accounts) {
        if (sameAccount(a, session.userId, session.schoolId)) {
            a = session;
            replaced = true;
            break;
        }
    }
    if (!replaced) accounts << session;
    co_await SecureStorageService::instance().write(key, encodeAccounts(accounts));
}

QCoro::Task<> AccountStorageService::removeAccount(QString userId, QString schoolId) {
    QList<UserSession> accounts = co_await readForUpdate();
    accounts.removeIf([&](const UserSession& a) { return sameAccount(a, userId, schoolId); });
    co_await SecureStorageService::instance().write(key, encodeAccounts(accounts));
}

// Also false when the store could not be read, because getAccounts gives an empty list then.
QCoro::Task<bool> AccountStorageService::hasAccounts() {
    auto accounts = co_await getAccounts();
    co_return !accounts.isEmpty();
}

}  // namespace tavrin
