#pragma once
// Helpers shared by the tests of the shared screens.
#include "dev_backend.h"
#include "support/await.h"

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

}  // namespace tavrin::test
