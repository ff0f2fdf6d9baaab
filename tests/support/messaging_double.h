#pragma once
// The push-messaging client of the tests: hands out a token, or fails at a chosen step, counts what it was
// asked, and sends foreground messages on request (the desktop client never does).
#include "platform/push_messaging.h"

#include <QString>
#include <QVariantMap>
#include <optional>

namespace tavrin::test {

class MessagingDouble : public PushMessaging {
public:
    std::optional<QString> token = QStringLiteral("tok-1");
    bool failPermission = false;  // the permission request fails
    bool unavailable = false;     // as on the desktop: the token request fails
    int permissionRequests = 0;
    int initialisations = 0;
    int tokenRequests = 0;

    QCoro::Task<> initializeApp(const FirebaseOptions&) override {
        ++initialisations;
        co_return;
    }
    void setBackgroundHandler(std::function<QCoro::Task<>(const QVariantMap&)>) override {}
    QCoro::Task<> requestPermission() override {
        ++permissionRequests;
        if (failPermission) throw MessagingUnavailable();
        co_return;
    }
    QCoro::Task<std::optional<QString>> getToken() override {
        ++tokenRequests;
        if (unavailable) throw MessagingUnavailable();
        // A copy: QCoro 0.8 moves from an lvalue given to co_return, which would empty the member.
        std::optional<QString> copy = token;
        co_return copy;
    }
    QCoro::Task<std::optional<QVariantMap>> getInitialMessage() override { co_return std::nullopt; }

    // A message arriving while the app is in the foreground.
    void sendForeground(const QVariantMap& message = {}) { Q_EMIT foregroundMessage(message); }
};

}  // namespace tavrin::test
