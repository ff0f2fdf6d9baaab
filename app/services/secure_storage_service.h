#pragma once
#include "platform/secure_store.h"

#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace tavrin {

// The secure credential store of the app, encrypted for the current user.
class SecureStorageService {
public:
    static SecureStorageService& instance();

    // Gives up after 5 seconds on the app clock; nothing when absent, on a failure and on the time-out.
    QCoro::Task<std::optional<QString>> read(QString key);
    // Same read, telling an absent entry (NotFound) from a failure or time-out (Failed).
    QCoro::Task<SecureReadResult> readChecked(QString key);
    // A failure of the store throws SecureStoreError.
    QCoro::Task<> write(QString key, QString value);
    QCoro::Task<> remove(QString key);

    // nullptr goes back to the platform store.
    void setStoreForTesting(std::shared_ptr<SecureStore> store);

    static constexpr std::chrono::milliseconds readTimeout{5000};

private:
    SecureStorageService() = default;
    std::shared_ptr<SecureStore> store();
    std::shared_ptr<SecureStore> m_store;
};

}  // namespace tavrin
