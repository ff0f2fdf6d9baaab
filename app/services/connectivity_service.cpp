#include "services/connectivity_service.h"

namespace tavrin {

namespace {
// The monitor's links as the app's flag: an empty answer is no reading yet, which counts as up.
bool onlineFrom(const LinkTypes& links) { return links.isEmpty() || anyLink(links); }
}  // namespace

ConnectivityService& ConnectivityService::instance() {
    static ConnectivityService* s = new ConnectivityService();
    return *s;
}

ConnectivityService::ConnectivityService() : m_monitor(makePlatformLinkMonitor()) {}

QCoro::Task<bool> ConnectivityService::isOnline() {
    auto monitor = m_monitor;  // kept alive across the wait
    const LinkTypes links = co_await monitor->currentLinks();
    co_return onlineFrom(links);
}

void ConnectivityService::init() {
    if (m_initialized) return;
    m_initialized = true;
    subscribe();
}

void ConnectivityService::subscribe() {
    QObject::disconnect(m_connection);
    m_connection = connect(m_monitor.get(), &LinkMonitor::linksChanged, this,
                           [this](const LinkTypes& links) { Q_EMIT connectivityChanged(onlineFrom(links)); });
    m_monitor->start();
}

void ConnectivityService::setMonitorForTesting(std::shared_ptr<LinkMonitor> monitor) {
    QObject::disconnect(m_connection);
    m_monitor = monitor ? std::move(monitor) : makePlatformLinkMonitor();
    if (m_initialized) subscribe();
}

}  // namespace tavrin
