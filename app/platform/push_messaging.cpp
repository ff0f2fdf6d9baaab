/*
 * Keeps the one client the program shares in a static slot, and gives the desktop client's
 * answers: setup calls store what they get, requests fail.
 */
#include "platform/push_messaging.h"

namespace tavrin {

namespace {
std::shared_ptr<PushMessaging>& slot() {
    static std::shared_ptr<PushMessaging> client;
    return client;
}
}  // namespace

PushMessaging& PushMessaging::instance() {
    if (!slot()) slot() = std::make_shared<DesktopPushMessaging>();
    return *slot();
}

// Passing null empties the slot, so the next instance() builds a new desktop client.
void PushMessaging::setForTesting(std::shared_ptr<PushMessaging> client) { slot() = std::move(client); }

QCoro::Task<> DesktopPushMessaging::initializeApp(const FirebaseOptions& options) {
    m_options = options;
    co_return;
}

void DesktopPushMessaging::setBackgroundHandler(std::function<QCoro::Task<>(const QVariantMap&)> handler) {
    m_background = std::move(handler);
}

QCoro::Task<> DesktopPushMessaging::requestPermission() {
    throw MessagingUnavailable();
    // This unreachable co_return makes the function a coroutine, so the exception reaches whoever
    // awaits the task, not the plain call.
    co_return;
}

QCoro::Task<std::optional<QString>> DesktopPushMessaging::getToken() {
    throw MessagingUnavailable();
    co_return std::nullopt;
}

QCoro::Task<std::optional<QVariantMap>> DesktopPushMessaging::getInitialMessage() {
    throw MessagingUnavailable();
    co_return std::nullopt;
}

}  // namespace tavrin
