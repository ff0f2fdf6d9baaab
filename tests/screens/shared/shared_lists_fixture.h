#pragma once
// The fixture of the shared list screens' tests: the stand-in backend with a session of a chosen role, the
// requests it received, and every notice shown (drained on the settable clock).
#include "kit/notice_host.h"
#include "core/clock.h"
#include "platform/link_monitor.h"
#include "platform/preferences_store.h"
#include "services/connectivity_service.h"
#include "services/session_service.h"
#include "support/fake_link_monitor.h"
#include "support/in_memory_preferences_store.h"
#include "support/in_memory_secure_store.h"

#include "screen_test_support.h"

#include <QColor>
#include <QMetaObject>
#include <QStringList>

namespace tavrin::test {

inline UserSession sessionOf(const QString& role) {
    return UserSession{QStringLiteral("u7"), role, QStringLiteral("s1"), QStringLiteral("Marie Ilunga"),
                       QStringLiteral("Lycée Bosangani"), QStringLiteral("A-7")};
}

struct SharedListsFixture : SharedScreenFixture {
    QStringList m_notices;  // "message|#aarrggbb" in the order shown
    QMetaObject::Connection m_noticeWatch;
    std::shared_ptr<InMemoryPreferencesStore> m_prefs;
    std::shared_ptr<FakeLinkMonitor> m_links;

    void resetAll(const QString& role, dev::DevJson procedures) {
        resetStores();
        m_prefs = std::make_shared<InMemoryPreferencesStore>();
        setPreferencesForTesting(m_prefs);
        m_links = std::make_shared<FakeLinkMonitor>(LinkTypes{LinkType::Wifi});
        ConnectivityService::instance().setMonitorForTesting(m_links);
        if (!role.isNull()) m_store->entries.insert(SessionService::key, sessionOf(role).toJson());
        procedures["set_app_context"] = {{"body", nullptr}};
        m_backend.setScenario({{"procedures", procedures}});
        m_backend.clearRequests();
        m_notices.clear();
        QObject::disconnect(m_noticeWatch);
        m_noticeWatch = QObject::connect(&NoticeHost::instance(), &NoticeHost::currentChanged, [this] {
            NoticeHost& host = NoticeHost::instance();
            if (host.showing()) m_notices << host.message() + u'|' + host.background().name(QColor::HexArgb);
        });
    }
    void stopWatching() {
        QObject::disconnect(m_noticeWatch);
        NoticeHost::instance().clear();
    }
    // Lets every waiting notice show (4 s each on the settable clock) and gives all that were shown.
    QStringList drainNotices() {
        for (int i = 0; i < 20 && (NoticeHost::instance().showing() || NoticeHost::instance().waitingCount()); ++i)
            advanceClock(std::chrono::milliseconds(4100));
        return m_notices;
    }
    // "name {body}" of every rpc request received, in order.
    QStringList calls() const {
        QStringList out;
        for (const auto& r : m_backend.requests()) {
            if (r.procedure().empty()) continue;
            out << QString::fromStdString(r.procedure() + ' ' + r.json().dump());
        }
        return out;
    }
    QStringList procedureNames() const {
        QStringList out;
        for (const auto& p : m_backend.procedures()) out << QString::fromStdString(p);
        return out;
    }
    static QString context(const QString& role) {
        return QStringLiteral(R"(set_app_context {"p_user_id":"u7","p_role":"%1","p_school_id":"s1"})").arg(role);
    }
};

inline QString errorColour() { return QColor::fromRgba(0xFF991B1B).name(QColor::HexArgb); }
inline QString successColour() { return QColor::fromRgba(0xFF065F46).name(QColor::HexArgb); }
inline QString plainColour() { return QColor::fromRgba(0xFF323232).name(QColor::HexArgb); }

}  // namespace tavrin::test
