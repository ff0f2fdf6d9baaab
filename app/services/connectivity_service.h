#pragma once
#include "platform/link_monitor.h"

#include <QObject>
#include <memory>
#include <qcoro/qcorotask.h>

namespace tavrin {

// Whether the device has a network link (any link counts, also without internet access).
class ConnectivityService : public QObject {
    Q_OBJECT
public:
    static ConnectivityService& instance();

    // True when the monitor reports some link other than None, and while it has no reading yet: until the
    // monitor has read the device's links, the link counts as up (a start on a working network never goes
    // through offline). No request leaves the device.
    QCoro::Task<bool> isOnline();
    // Starts publishing connectivityChanged, once per change of the monitor. A second call adds nothing.
    void init();
    bool isInitialized() const { return m_initialized; }

    // Replaces the link monitor (nullptr: the platform's). Keeps the published state (init) as it was.
    void setMonitorForTesting(std::shared_ptr<LinkMonitor> monitor);

Q_SIGNALS:
    // The connectivity stream: one event per change reported after init.
    void connectivityChanged(bool online);

private:
    ConnectivityService();
    void subscribe();
    std::shared_ptr<LinkMonitor> m_monitor;
    QMetaObject::Connection m_connection;
    bool m_initialized = false;
};

}  // namespace tavrin
