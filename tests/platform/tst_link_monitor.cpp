/*
 * Checks how network interfaces become link types and how those links become one online flag. The
 * first cases drive the polling monitor with a supplied scan function and a fake clock, and then
 * the monitor built for the platform is asked about the real machine. The remaining cases put a
 * fake monitor into the ConnectivityService singleton and count its signals. That instance is
 * shared between cases, so they end by handing back a null monitor.
 */
#include "platform/link_monitor.h"
#include "services/connectivity_service.h"
#include "services/task_wait.h"
#include "support/fake_link_monitor.h"
#include "support/test_support.h"

#include <QSignalSpy>
#include <QTest>

using namespace tavrin;
using namespace std::chrono_literals;

// QTest keeps data columns as QVariant, so the list needs a metatype before addColumn and QFETCH
// can carry it.
Q_DECLARE_METATYPE(QList<tavrin::InterfaceInfo>)

namespace {
InterfaceInfo iface(const char* name, LinkType type, bool up, bool running, bool loopback = false) {
    return InterfaceInfo{QString::fromLatin1(name), type, up, running, loopback};
}
// Up and running like a real link, so only its loopback flag can keep it out of the result.
const InterfaceInfo lo = iface("lo", LinkType::Other, true, true, true);

}  // namespace

class TestLinkMonitor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { test::settle(); }

    // What counts as a link where the platform reports nothing: up, running, not the loopback.
    void interfacesToLinks_data() {
        QTest::addColumn<QList<InterfaceInfo>>("interfaces");
        QTest::addColumn<LinkTypes>("links");
        QTest::addColumn<bool>("online");
        QTest::newRow("nothing") << QList<InterfaceInfo>{} << LinkTypes{LinkType::None} << false;
        QTest::newRow("loopback only") << QList<InterfaceInfo>{lo} << LinkTypes{LinkType::None} << false;
        // The up flag is set here, so this row fails if linksOf() goes by that flag alone.
        QTest::newRow("cable up, not running")
            << QList<InterfaceInfo>{lo, iface("eth0", LinkType::Ethernet, true, false)} << LinkTypes{LinkType::None}
            << false;
        QTest::newRow("wifi down") << QList<InterfaceInfo>{iface("wlan0", LinkType::Wifi, false, false)}
                                   << LinkTypes{LinkType::None} << false;
        QTest::newRow("local cable, no internet")
            << QList<InterfaceInfo>{lo, iface("eth0", LinkType::Ethernet, true, true)} << LinkTypes{LinkType::Ethernet}
            << true;
        // Three interfaces give two links: wlan0 and wlan1 are expected as a single Wifi.
        QTest::newRow("wifi and vpn") << QList<InterfaceInfo>{iface("tun0", LinkType::Vpn, true, true),
                                                              iface("wlan0", LinkType::Wifi, true, true),
                                                              iface("wlan1", LinkType::Wifi, true, true)}
                                      << LinkTypes{LinkType::Wifi, LinkType::Vpn} << true;
    }
    void interfacesToLinks() {
        QFETCH(QList<InterfaceInfo>, interfaces);
        QFETCH(LinkTypes, links);
        QFETCH(bool, online);
        QCOMPARE(InterfacePollingLinkMonitor::linksOf(interfaces), links);
        QCOMPARE(anyLink(links), online);
        // The same list goes through a monitor object as well, and currentLinks() has to answer
        // without start().
        InterfacePollingLinkMonitor monitor([interfaces] { return interfaces; });
        QCOMPARE(test::wait(monitor.currentLinks()), links);
    }

    // Polling on the app clock reports each change once, and nothing while the links stay the same.
    void pollingReportsChanges() {
        test::FakeClockScope clock(test::utc(2024, 1, 1));
        QList<InterfaceInfo> now{lo};
        int scans = 0;
        // The scan function refers to now and scans, so editing now between steps changes what the
        // next scan sees. Both locals are declared before the monitor and outlive it.
        auto monitor = std::make_unique<InterfacePollingLinkMonitor>(
            [&] {
                ++scans;
                return now;
            },
            2000ms);
        QSignalSpy spy(monitor.get(), &LinkMonitor::linksChanged);
        monitor->start();
        monitor->start();  // a second start polls no more often
        test::settle();
        // The first reading is a starting point and not a change, so starting with only the
        // loopback emits nothing.
        QCOMPARE(spy.count(), 0);

        // One step is exactly one polling interval, followed by settle() before any count is read.
        auto step = [&] {
            Clock::instance().advance(2000ms);
            test::settle();
        };
        step();
        QCOMPARE(spy.count(), 0);  // unchanged
        now << iface("eth0", LinkType::Ethernet, true, true);
        step();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<LinkTypes>(), LinkTypes{LinkType::Ethernet});
        step();
        QCOMPARE(spy.count(), 1);
        // The cable stays up and only stops running, which must bring the links back to None with
        // a second signal.
        now.last().running = false;
        step();
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(1).at(0).value<LinkTypes>(), LinkTypes{LinkType::None});
        // Measured as a difference, so it does not matter how often start() itself scans. One
        // interval must add exactly one scan, which also shows that the second start() added no
        // second timer.
        const int scansBefore = scans;
        step();
        QCOMPARE(scans, scansBefore + 1);

        // A monitor that is gone stops polling without touching anything.
        monitor.reset();
        step();
        step();
        QCOMPARE(scans, scansBefore + 1);
    }

    // On this machine no backend of the platform loads: the polling layer answers from the real interfaces.
    void platformMonitorAnswers() {
        auto monitor = makePlatformLinkMonitor();
        QVERIFY(monitor);
        const LinkTypes links = test::wait(monitor->currentLinks());
        QVERIFY(!links.isEmpty());
        // The links depend on the machine, so only the relation is checked: online unless the
        // result is exactly None.
        QCOMPARE(anyLink(links), links != LinkTypes{LinkType::None});
        if (!NetworkInformationLinkMonitor::tryCreate())
            QVERIFY(dynamic_cast<InterfacePollingLinkMonitor*>(monitor.get()) != nullptr);
    }

    // ---- ConnectivityService ----

    void isOnlineFromTheMonitor_data() {
        QTest::addColumn<LinkTypes>("links");
        QTest::addColumn<bool>("online");
        QTest::newRow("only none") << LinkTypes{LinkType::None} << false;
        // An empty set means that nothing is known yet and counts as online, unlike a set holding
        // just None.
        QTest::newRow("no reading yet") << LinkTypes{} << true;
        QTest::newRow("local ethernet only") << LinkTypes{LinkType::Ethernet} << true;
        QTest::newRow("none and wifi") << LinkTypes{LinkType::None, LinkType::Wifi} << true;
        QTest::newRow("other") << LinkTypes{LinkType::Other} << true;
    }
    void isOnlineFromTheMonitor() {
        QFETCH(LinkTypes, links);
        QFETCH(bool, online);
        auto& svc = ConnectivityService::instance();
        svc.setMonitorForTesting(std::make_shared<FakeLinkMonitor>(links));
        QCOMPARE(test::wait(svc.isOnline()), online);
        svc.setMonitorForTesting(nullptr);
    }

    // Nothing is published before init; after it, each change once, also after a second init.
    void streamPublishesEachChangeOnce() {
        auto& svc = ConnectivityService::instance();
        auto fake = std::make_shared<FakeLinkMonitor>(LinkTypes{LinkType::Wifi});
        svc.setMonitorForTesting(fake);
        QSignalSpy spy(&svc, &ConnectivityService::connectivityChanged);
        fake->setLinks({LinkType::None});
        QCOMPARE(spy.count(), 0);

        svc.init();
        svc.init();
        QCOMPARE(fake->startCount, 1);
        // The fake already holds None from before init(), yet this is the first value published.
        // Mobile then gives true, and None with Ethernet gives true again: three signals, because
        // a change of links is published even when the flag stays the same.
        fake->setLinks({LinkType::None});
        fake->setLinks({LinkType::Mobile});
        fake->setLinks({LinkType::None, LinkType::Ethernet});
        QCOMPARE(spy.count(), 3);
        QCOMPARE(spy.at(0).at(0).toBool(), false);
        QCOMPARE(spy.at(1).at(0).toBool(), true);
        QCOMPARE(spy.at(2).at(0).toBool(), true);

        // A listener that comes later hears only what follows.
        QSignalSpy late(&svc, &ConnectivityService::connectivityChanged);
        fake->setLinks({LinkType::None});
        QCOMPARE(late.count(), 1);
        QCOMPARE(spy.count(), 4);

        // A replaced monitor is followed; the old one is no longer heard.
        auto other = std::make_shared<FakeLinkMonitor>();
        // The swap happens after init(), and the new monitor must be followed without another
        // init(). Wifi on the old fake adds nothing and Wifi on the new one adds one, so the count
        // goes from 4 to 5.
        svc.setMonitorForTesting(other);
        fake->setLinks({LinkType::Wifi});
        other->setLinks({LinkType::Wifi});
        QCOMPARE(spy.count(), 5);
        svc.setMonitorForTesting(nullptr);
    }
};

QTEST_GUILESS_MAIN(TestLinkMonitor)
#include "tst_link_monitor.moc"
