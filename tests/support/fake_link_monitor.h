#pragma once
// The link monitor of the tests: links set by the test; setLinks reports a change. Tests install it with
// ConnectivityService::setMonitorForTesting.
#include "platform/link_monitor.h"

namespace tavrin {

class FakeLinkMonitor : public LinkMonitor {
    Q_OBJECT
public:
    explicit FakeLinkMonitor(LinkTypes links = {LinkType::Wifi}) : m_links(std::move(links)) {}
    // A copy: QCoro 0.8 moves from the value given to co_return.
    QCoro::Task<LinkTypes> currentLinks() override {
        LinkTypes links = m_links;
        co_return links;
    }
    void setLinks(const LinkTypes& links) {
        m_links = links;
        Q_EMIT linksChanged(links);
    }
    void start() override { ++startCount; }
    int startCount = 0;

private:
    LinkTypes m_links;
};

}  // namespace tavrin
