/*
 * Reads the device's network links in two ways and emits linksChanged when a reading differs from
 * the one before. One monitor follows the signals of QNetworkInformation, the other scans the
 * interfaces at an interval on the app clock; the first borrows the second's scan when
 * reachability is unknown. In both, start() stores a first reading in m_last without emitting it,
 * so the starting state comes from currentLinks().
 */
#include "platform/link_monitor.h"

#include "core/clock.h"

#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QPointer>

namespace tavrin {

// An empty list, meaning no reading yet, gives false just as [None] does.
bool anyLink(const LinkTypes& links) {
    for (LinkType t : links)
        if (t != LinkType::None) return true;
    return false;
}

// ---- QNetworkInformation ----

std::unique_ptr<NetworkInformationLinkMonitor> NetworkInformationLinkMonitor::tryCreate() {
    // instance() is null until a backend is loaded, so loading is tried only then; a backend that
    // another part of the program loaded is reused.
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend()) return nullptr;
    auto* info = QNetworkInformation::instance();
    if (!info || !info->supports(QNetworkInformation::Feature::Reachability)) return nullptr;
    // The constructor is private, which rules out std::make_unique.
    return std::unique_ptr<NetworkInformationLinkMonitor>(new NetworkInformationLinkMonitor());
}

LinkTypes NetworkInformationLinkMonitor::compute() const {
    auto* info = QNetworkInformation::instance();
    if (!info) return {LinkType::None};
    const auto reach = info->reachability();
    // Local, Site and Online all count as having a link, even without internet access; the medium
    // then tells which kind.
    if (reach == QNetworkInformation::Reachability::Disconnected) return {LinkType::None};
    if (reach == QNetworkInformation::Reachability::Unknown) {
        // The backend does not know: look at the interfaces instead.
        return InterfacePollingLinkMonitor::linksOf(InterfacePollingLinkMonitor::systemInterfaces()());
    }
    switch (info->transportMedium()) {
    case QNetworkInformation::TransportMedium::Ethernet: return {LinkType::Ethernet};
    case QNetworkInformation::TransportMedium::WiFi: return {LinkType::Wifi};
    case QNetworkInformation::TransportMedium::Cellular: return {LinkType::Mobile};
    case QNetworkInformation::TransportMedium::Bluetooth: return {LinkType::Bluetooth};
    default: return {LinkType::Other};
    }
}

QCoro::Task<LinkTypes> NetworkInformationLinkMonitor::currentLinks() { co_return compute(); }

void NetworkInformationLinkMonitor::start() {
    if (m_started) return;
    m_started = true;
    // Read before connecting, so that the first signal is compared with a real reading and not
    // with an empty list.
    m_last = compute();
    auto* info = QNetworkInformation::instance();
    connect(info, &QNetworkInformation::reachabilityChanged, this, &NetworkInformationLinkMonitor::check);
    connect(info, &QNetworkInformation::transportMediumChanged, this, &NetworkInformationLinkMonitor::check);
}

void NetworkInformationLinkMonitor::check() {
    const LinkTypes now = compute();
    // Reachability and medium often change together and call this twice; the second call finds the
    // same links and stays silent.
    if (now == m_last) return;
    m_last = now;
    Q_EMIT linksChanged(now);
}

// ---- interface polling ----

InterfacePollingLinkMonitor::InterfacePollingLinkMonitor(Scanner scanner, std::chrono::milliseconds interval)
    : m_scanner(std::move(scanner)), m_interval(interval) {}

InterfacePollingLinkMonitor::Scanner InterfacePollingLinkMonitor::systemInterfaces() {
    return [] {
        QList<InterfaceInfo> out;
        for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
            InterfaceInfo info;
            info.name = i.name();
            const auto flags = i.flags();
            info.up = flags.testFlag(QNetworkInterface::IsUp);
            info.running = flags.testFlag(QNetworkInterface::IsRunning);
            info.loopback = flags.testFlag(QNetworkInterface::IsLoopBack) ||
                            i.type() == QNetworkInterface::Loopback;
            switch (i.type()) {
            case QNetworkInterface::Ethernet: info.type = LinkType::Ethernet; break;
            case QNetworkInterface::Wifi:
                info.type = LinkType::Wifi;
                break;
            case QNetworkInterface::Ieee802154:
            case QNetworkInterface::SixLoWPAN:
            case QNetworkInterface::Phonet: info.type = LinkType::Mobile; break;
            case QNetworkInterface::Ppp:
            case QNetworkInterface::Virtual: info.type = LinkType::Vpn; break;
            default: info.type = LinkType::Other; break;
            }
            out << info;
        }
        return out;
    };
}

LinkTypes InterfacePollingLinkMonitor::linksOf(const QList<InterfaceInfo>& interfaces) {
    LinkTypes links;
    for (const InterfaceInfo& i : interfaces) {
        // For example, with the loopback, an Ethernet port that is up and running, and a Wi-Fi
        // card that is up but not running, the result is [Ethernet].
        if (!i.up || !i.running || i.loopback) continue;
        if (!links.contains(i.type)) links << i.type;
    }
    if (links.isEmpty()) links << LinkType::None;
    // Lists are compared element by element, so the order is fixed here: the same links found in
    // another order must not count as a change. The order is the enum's, Wifi before Ethernet.
    std::sort(links.begin(), links.end());
    return links;
}

QCoro::Task<LinkTypes> InterfacePollingLinkMonitor::currentLinks() { co_return linksOf(m_scanner()); }

void InterfacePollingLinkMonitor::start() {
    if (m_started) return;
    m_started = true;
    m_last = linksOf(m_scanner());
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // Task object.
    pollLoop();  // runs for the life of the monitor
}

QCoro::Task<> InterfacePollingLinkMonitor::pollLoop() {
    // The coroutine does not keep the monitor alive. It can be destroyed during a sleep, so after
    // each wait its members are reached through `self`, once that is known not to be null.
    QPointer<InterfacePollingLinkMonitor> self(this);
    // Copied because a receiver of linksChanged may destroy the monitor: the loop then sleeps once
    // more without touching a member, and ends at the check.
    const auto interval = m_interval;
    for (;;) {
        auto wait = Clock::instance().sleep(interval);
        co_await std::move(wait);
        if (!self) co_return;
        const LinkTypes now = self->linksOf(self->m_scanner());
        if (now != self->m_last) {
            // Stored before the signal, since nothing of the monitor may be touched after it.
            self->m_last = now;
            Q_EMIT self->linksChanged(now);
        }
    }
}

// ---- choice ----

std::shared_ptr<LinkMonitor> makePlatformLinkMonitor() {
    if (auto m = NetworkInformationLinkMonitor::tryCreate()) return std::shared_ptr<LinkMonitor>(m.release());
    return std::make_shared<InterfacePollingLinkMonitor>();
}

}  // namespace tavrin
