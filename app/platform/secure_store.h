#pragma once
// The secure credential store of the platform (the Secret Service through QtKeychain on Linux).
#include <QString>
#include <memory>
#include <qcoro/qcorotask.h>
#include <stdexcept>

namespace tavrin {

// A failed write, delete or read of the secure store. Its message never holds a stored value.
class SecureStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SecureReadResult {
    enum class Status { Found, NotFound, Failed };
    Status status = Status::Failed;
    QString value;  // when Found

    static SecureReadResult found(QString v) { return {Status::Found, std::move(v)}; }
    static SecureReadResult notFound() { return {Status::NotFound, {}}; }
    static SecureReadResult failed() { return {Status::Failed, {}}; }
};

class SecureStore {
public:
    virtual ~SecureStore() = default;
    // Never throws: a failure of the store gives Failed.
    virtual QCoro::Task<SecureReadResult> read(QString key) = 0;
    // Throw SecureStoreError on failure. Deleting an absent key succeeds.
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
};

// QtKeychain under the service name "tavrinapp_ostra"; its plain-text fallback stays off.
// A locked keyring is reported by QtKeychain as "entry not found": on Linux the read then asks the Secret
// Service whether its default keyring is locked, and a locked one reads as Failed (never as NotFound, from
// which the remembered accounts would be rewritten as if there were none).
class KeychainSecureStore : public SecureStore {
public:
    explicit KeychainSecureStore(QString service = QStringLiteral("tavrinapp_ostra"));
    QCoro::Task<SecureReadResult> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString m_service;
};

}  // namespace tavrin
