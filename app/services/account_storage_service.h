#pragma once
#include "models/user_session.h"

#include <QList>
#include <qcoro/qcorotask.h>

namespace tavrin {

// The remembered accounts, kept as one JSON array in the secure entry "saved_accounts".
class AccountStorageService {
public:
    static AccountStorageService& instance();
    static inline const QString key = QStringLiteral("saved_accounts");

    // Empty when the entry is absent, unreadable or damaged.
    QCoro::Task<QList<UserSession>> getAccounts();
    // Replaces the first account with the same userId and schoolId in place, else appends; writes the list.
    // The list is rewritten only after a read that succeeded (an absent or damaged entry counts as an
    // empty list); when the store fails or times out on the read, throws SecureStoreError and writes nothing.
    QCoro::Task<> saveAccount(UserSession session);
    // Removes every account with that userId and schoolId and writes the list back (also when unchanged).
    // Same read rule as saveAccount.
    QCoro::Task<> removeAccount(QString userId, QString schoolId);
    QCoro::Task<bool> hasAccounts();

    static QString encodeAccounts(const QList<UserSession>& accounts);

private:
    AccountStorageService() = default;
    QCoro::Task<QList<UserSession>> readForUpdate();
};

}  // namespace tavrin
