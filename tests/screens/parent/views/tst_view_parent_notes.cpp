// The parent's "Notes" tab on the real display, against the demo school of the local stand-in backend: the
// pending card first, a pdf card with its two buttons, a png card with its image loaded from the stand-in's
// storage, and a jpg card whose address the app refuses (the broken-image box); "Voir" hands the card's
// address to the desktop.
#include "config/env_file.h"
#include "consent/consent_gate_host.h"
#include "core/utils/notice_host.h"
#include "devbackend/local_backend.h"
#include "platform/link_monitor.h"
#include "platform/preferences_store.h"
#include "platform/secure_store.h"
#include "routing/router.h"
#include "services/auth_notifier.h"
#include "services/connectivity_service.h"
#include "services/secure_storage_service.h"
#include "support/desktop_double.h"
#include "support/in_memory_preferences_store.h"
#include "support/in_memory_secure_store.h"
#include "support/messaging_double.h"
#include "support/test_support.h"
#include "support/view_harness.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTest>

using namespace tavrin;

namespace {

// The demo parent (matricule PAR001 of the demo school).
const QString kParent = QStringLiteral(
    R"({"userId":"5c2e9f0a-0d6b-4e43-9a59-100000000001","role":"Parent","schoolId":"5c2e9f0a-0d6b-4e43-9a59-000000000001","fullName":"Mukendi Grace","schoolName":"Complexe Scolaire Démo","matricule":"PAR001"})");

class SteadyLink : public LinkMonitor {
public:
    QCoro::Task<LinkTypes> currentLinks() override {
        LinkTypes links{LinkType::Wifi};
        co_return links;
    }
};

QQuickItem* findShown(QQuickItem* root, const QString& objectName) {
    if (!root || !root->isVisible()) return nullptr;
    if (root->objectName() == objectName) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findShown(child, objectName)) return found;
    return nullptr;
}

void allShown(QQuickItem* root, const QString& objectName, QList<QQuickItem*>& out) {
    if (!root || !root->isVisible()) return;
    if (root->objectName() == objectName) out << root;
    for (QQuickItem* child : root->childItems()) allShown(child, objectName, out);
}

// The demo, with one more shown card: a jpg whose address is a bare storage path.
dev::DevJson scenario() {
    dev::DevJson demo = test::demoScenario();
    for (auto& reply : demo["procedures"]["get_parent_report_cards"]["replies"]) {
        dev::DevJson extra = reply["body"][0];
        extra["id"] = "rc-p3-jpg";
        extra["term"] = "Période 3";
        extra["file_format"] = "jpg";
        extra["file_url"] = "bulletins/rc-p3-jpg.jpg";
        reply["body"].push_back(extra);
    }
    return demo;
}

}  // namespace

class TestParentNotesView : public QObject {
    Q_OBJECT

    std::unique_ptr<test::LocalBackend> m_backend;
    std::shared_ptr<InMemoryPreferencesStore> m_prefs = std::make_shared<InMemoryPreferencesStore>();
    std::shared_ptr<InMemorySecureStore> m_secure = std::make_shared<InMemorySecureStore>();
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow* m_window = nullptr;

    QQuickItem* shown(const QString& objectName) { return findShown(m_window->contentItem(), objectName); }
    QList<QQuickItem*> every(const QString& objectName) {
        QList<QQuickItem*> out;
        allShown(m_window->contentItem(), objectName, out);
        return out;
    }

private Q_SLOTS:
    void initTestCase() {
        test::isolateAppFolders();
        test::captureQmlWarnings();
        m_backend = std::make_unique<test::LocalBackend>(scenario());
        // The configured backend is the stand-in (http): its storage addresses may be used.
        Env::loadFromText(QStringLiteral("SUPABASE_URL=") + m_backend->url() + QStringLiteral("\nSUPABASE_ANON_KEY=") + test::kTestAnonKey + QStringLiteral("\n"));
        PushMessaging::setForTesting(std::make_shared<test::MessagingDouble>());
        setPreferencesForTesting(m_prefs);
        m_secure->entries.insert(QStringLiteral("user_session"), kParent);
        SecureStorageService::instance().setStoreForTesting(m_secure);
        ConnectivityService::instance().setMonitorForTesting(std::make_shared<SteadyLink>());
        AuthNotifier::instance().updateSession(UserSession::fromJson(kParent));
        QCoro::waitFor(Router::instance().build());
        QCOMPARE(Router::instance().location(), QStringLiteral("/parent/home"));

        ConsentGateHostState::instance().resetForTesting();
        ConsentGateHostState::instance().start(true);
        m_engine = std::make_unique<QQmlApplicationEngine>();
        test::prepareViewEngine(*m_engine);
        m_engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Tavrin/window/Main.qml")));
        QCOMPARE(m_engine->rootObjects().size(), 1);
        m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().first());
        QVERIFY(m_window);
        m_window->resize(1100, 1000);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }
    void cleanupTestCase() { m_engine.reset(); }

    void cards() {
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("parentFrame")), 10000);
        QVERIFY(QMetaObject::invokeMethod(shown(QStringLiteral("parentFrame")), "tap", Q_ARG(int, 2)));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("parentNotesScreen")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("notesList")), 10000);
        QTRY_COMPARE(every(QStringLiteral("pendingCard")).size(), 1);
        QTRY_COMPARE(every(QStringLiteral("reportCard")).size(), 3);
        QCOMPARE(every(QStringLiteral("viewButton")).size(), 1);
        QCOMPARE(every(QStringLiteral("downloadButton")).size(), 1);
        QCOMPARE(every(QStringLiteral("downloadImageButton")).size(), 2);
        // The png from the stand-in's storage loads; the refused jpg address shows the broken box.
        QTRY_COMPARE_WITH_TIMEOUT(every(QStringLiteral("bulletinImage")).size(), 1, 10000);
        QCOMPARE(every(QStringLiteral("brokenImageBox")).size(), 1);
        QVERIFY(!shown(QStringLiteral("noBulletinsCard")));
        QVERIFY(!NoticeHost::instance().showing());
        QTest::qWait(500);
        test::screenshot(m_window, QStringLiteral("parent_notes_cards"));
        TAVRIN_NO_QML_WARNINGS();
    }

    void viewHandsTheAddressToTheDesktop() {
        test::RecordingDesktopScope desktop;
        test::clickItem(shown(QStringLiteral("viewButton")));
        QTRY_COMPARE_WITH_TIMEOUT(desktop->opened.size(), 1, 10000);
        QCOMPARE(desktop->opened.first().path(), QStringLiteral("/storage/v1/object/sign/bulletins/rc-p1-002.pdf"));
        QVERIFY(!NoticeHost::instance().showing());
        TAVRIN_NO_QML_WARNINGS();
    }
};

QTEST_MAIN(TestParentNotesView)
#include "tst_view_parent_notes.moc"
