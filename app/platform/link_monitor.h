#pragma once
// The network-link monitor: which kinds of network link the device has, and when that changes.
#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

namespace tavrin {

enum class LinkType { None, Wifi, Ethernet, Mobile, Bluetooth, Vpn, Other };
using LinkTypes = QList<LinkType>;

// True when some link is not None.
bool anyLink(const LinkTypes& links);

class LinkMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The current links; [None] when there is no link; empty while the monitor has no reading of the
    // device's links yet (a platform layer that answers later).
    virtual QCoro::Task<LinkTypes> currentLinks() = 0;
    // Starts reporting changes (idempotent).
    virtual void start() {}

Q_SIGNALS:
    // One change of the device's links, with the links after it.
    void linksChanged(const tavrin::LinkTypes& links);
};

// Over QNetworkInformation (a backend of the platform that reports reachability and medium).
class NetworkInformationLinkMonitor : public LinkMonitor {
    Q_OBJECT
public:
    // Nothing when no backend with reachability loads on this machine.
    static std::unique_ptr<NetworkInformationLinkMonitor> tryCreate();
    QCoro::Task<LinkTypes> currentLinks() override;
    void start() override;

private:
    NetworkInformationLinkMonitor() = default;
    LinkTypes compute() const;
    void check();
    bool m_started = false;
    LinkTypes m_last;
};

// One network interface as the polling monitor sees it.
struct InterfaceInfo {
    QString name;
    LinkType type = LinkType::Other;
    bool up = false;
    bool running = false;
    bool loopback = false;
};

// Where the platform gives no link information: polls the interfaces on the app clock; an interface
// that is up and running and not the loopback counts as a link. Reports a change when the links differ
// from the last poll.
class InterfacePollingLinkMonitor : public LinkMonitor {
    Q_OBJECT
public:
    using Scanner = std::function<QList<InterfaceInfo>()>;
    explicit InterfacePollingLinkMonitor(Scanner scanner = systemInterfaces(),
                                         std::chrono::milliseconds interval = std::chrono::seconds(2));
    QCoro::Task<LinkTypes> currentLinks() override;
    void start() override;

    static Scanner systemInterfaces();
    static LinkTypes linksOf(const QList<InterfaceInfo>& interfaces);

private:
    QCoro::Task<> pollLoop();
    Scanner m_scanner;
    std::chrono::milliseconds m_interval;
    bool m_started = false;
    LinkTypes m_last;
};

// QNetworkInformation when a backend loads, else interface polling.
std::shared_ptr<LinkMonitor> makePlatformLinkMonitor();

}  // namespace tavrin
