#pragma once
// The push-messaging client. The desktop has no messaging component:
// every request of the client fails there. Tests replace the client with a double. The options of the cloud app
// it belongs to are the installation's settings (config/firebase_options.h).
#include "config/firebase_options.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

namespace tavrin {

// Raised by a messaging client that has no platform component behind it.
class MessagingUnavailable : public std::runtime_error {
public:
    MessagingUnavailable() : std::runtime_error("no messaging component on this platform") {}
};

class PushMessaging : public QObject {
    Q_OBJECT
public:
    ~PushMessaging() override = default;

    // The app's client: the platform's, or the one a test installed.
    static PushMessaging& instance();
    static void setForTesting(std::shared_ptr<PushMessaging> client);

    // Initialises the cloud app with its options.
    virtual QCoro::Task<> initializeApp(const FirebaseOptions& options) = 0;
    // Registers the handler of messages that arrive while the app is in the background.
    virtual void setBackgroundHandler(std::function<QCoro::Task<>(const QVariantMap&)> handler) = 0;
    virtual QCoro::Task<> requestPermission() = 0;
    virtual QCoro::Task<std::optional<QString>> getToken() = 0;
    // The message that launched the app, if any.
    virtual QCoro::Task<std::optional<QVariantMap>> getInitialMessage() = 0;

Q_SIGNALS:
    void tokenRefreshed(const QString& token);
    void foregroundMessage(const QVariantMap& message);
    void messageOpenedApp(const QVariantMap& message);
};

// The desktop client: the cloud app initialises (its records are kept), every messaging request fails.
class DesktopPushMessaging : public PushMessaging {
    Q_OBJECT
public:
    QCoro::Task<> initializeApp(const FirebaseOptions& options) override;
    void setBackgroundHandler(std::function<QCoro::Task<>(const QVariantMap&)> handler) override;
    QCoro::Task<> requestPermission() override;
    QCoro::Task<std::optional<QString>> getToken() override;
    QCoro::Task<std::optional<QVariantMap>> getInitialMessage() override;

    const std::optional<FirebaseOptions>& options() const { return m_options; }

private:
    std::optional<FirebaseOptions> m_options;
    std::function<QCoro::Task<>(const QVariantMap&)> m_background;
};

}  // namespace tavrin
