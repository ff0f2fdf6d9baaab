#pragma once
// Helpers shared by the tests of the shared screens.
#include "dev_backend.h"
#include "kit/notice_host.h"
#include "platform/backend_client.h"
#include "platform/secure_store.h"
#include "routing/router.h"
#include "services/auth_notifier.h"
#include "services/secure_storage_service.h"
#include "support/await.h"
#include "support/in_memory_secure_store.h"
#include "support/test_support.h"

#include <memory>

#include <QCoreApplication>
#include <QTcpSocket>
#include <QTest>

namespace tavrin::test {

// Starts the stand-in backend and waits until it accepts connections: a server stopped before its accept
// loop runs never returns from stopping.
inline bool startListening(dev::DevBackend& backend) {
    backend.setScenario(dev::DevJson::object());
    backend.start();
    QTcpSocket probe;
    probe.connectToHost(QStringLiteral("127.0.0.1"), quint16(backend.port()));
    const bool ok = QTest::qWaitFor([&] { return backend.connectionCount() > 0; }, 5000);
    probe.abort();
    backend.resetConnectionCount();
    return ok;
}

// The stand-in backend, which records anything the screens would send, and a fresh secure store per test.
struct SharedScreenFixture {
    dev::DevBackend m_backend;
    std::shared_ptr<InMemorySecureStore> m_store;

    bool startBackend() {
        isolateAppFolders();
        if (!startListening(m_backend)) return false;
        BackendClient::instance().initialize(QString::fromStdString(m_backend.baseUrl()), QStringLiteral("public-key"));
        return true;
    }
    void resetStores() {
        m_backend.clearRequests();
        m_store = std::make_shared<InMemorySecureStore>();
        SecureStorageService::instance().setStoreForTesting(m_store);
        Router::instance().resetForTesting();
        AuthNotifier::instance().updateSession(std::nullopt);
        NoticeHost::instance().clear();
    }
};

}  // namespace tavrin::test
