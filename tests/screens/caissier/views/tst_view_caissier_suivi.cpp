// The payment follow-up on the real display with the demo cashier: the "Suivi" tab with today's cards and
// their lines, the deletion's confirmation, the class tab, a class page with its cards and its report button.
#include "consent/consent_gate_host.h"
#include "core/utils/notice_host.h"
#include "platform/backend_client.h"
#include "platform/link_monitor.h"
#include "platform/preferences_store.h"
#include "routing/page_stack.h"
#include "routing/router.h"
#include "services/auth_notifier.h"
#include "services/connectivity_service.h"
#include "services/secure_storage_service.h"
#include "support/in_memory_preferences_store.h"
#include "support/in_memory_secure_store.h"
#include "support/test_support.h"
#include "support/view_harness.h"

#include "dev_backend.h"

#include <QQmlApplicationEngine>
#include <QPointer>
#include <QQuickWindow>
#include <QTest>

using namespace tavrin;

namespace {

const QString kCashier = QStringLiteral(
    R"({"userId":"5c2e9f0a-0d6b-4e43-9a59-100000000006","role":"Caissier","schoolId":"5c2e9f0a-0d6b-4e43-9a59-000000000001","fullName":"Kasongo Paul","schoolName":"Complexe Scolaire Démo","matricule":"CAIS001"})");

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

QQuickItem* findText(QQuickItem* root, const QString& text) {
    if (!root || !root->isVisible()) return nullptr;
    if (root->property("text").toString() == text && root->metaObject()->indexOfSignal("clicked()") >= 0) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findText(child, text)) return found;
    return nullptr;
}

void texts(QQuickItem* root, const QString& objectName, QStringList& out) {
    if (!root || !root->isVisible()) return;
    if (root->objectName() == objectName) out << root->property("text").toString();
    for (QQuickItem* child : root->childItems()) texts(child, objectName, out);
}

}  // namespace

class TestCaissierSuiviView : public QObject {
    Q_OBJECT

    dev::DevBackend m_backend;
    std::shared_ptr<InMemoryPreferencesStore> m_prefs = std::make_shared<InMemoryPreferencesStore>();
    std::shared_ptr<InMemorySecureStore> m_secure = std::make_shared<InMemorySecureStore>();
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow* m_window = nullptr;

    QQuickItem* content() const { return m_window->contentItem(); }
    QStringList shownTexts(const QString& name) const {
        QStringList out;
        texts(content(), name, out);
        return out;
    }
    // The follow-up's dialogs belong to its page.
    QObject* dialogNamed(const char* name) const {
        QQuickItem* page = findShown(content(), QStringLiteral("caissierSuiviScreen"));
        return page ? page->findChild<QObject*>(QString::fromUtf8(name)) : nullptr;
    }
    void openApp(const QString& session, const QString& home) {
        test::isolateAppFolders();
        test::captureQmlWarnings();
        m_backend.loadScenarioFile(qEnvironmentVariable("TAVRIN_TEST_SOURCE_DIR").toStdString() +
                                   "/devbackend/scenarios/demo.json");
        m_backend.start();
        BackendClient::instance().initialize(QString::fromStdString(m_backend.baseUrl()), QStringLiteral("demo-key"));
        setPreferencesForTesting(m_prefs);
        m_secure->entries.insert(QStringLiteral("user_session"), session);
        SecureStorageService::instance().setStoreForTesting(m_secure);
        ConnectivityService::instance().setMonitorForTesting(std::make_shared<SteadyLink>());
        AuthNotifier::instance().updateSession(UserSession::fromJson(session));
        QCoro::waitFor(Router::instance().build());
        QCOMPARE(Router::instance().location(), home);
        ConsentGateHostState::instance().resetForTesting();
        ConsentGateHostState::instance().start(true);
        m_engine = std::make_unique<QQmlApplicationEngine>();
        test::prepareViewEngine(*m_engine);
        m_engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Tavrin/window/Main.qml")));
        QCOMPARE(m_engine->rootObjects().size(), 1);
        m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().first());
        QVERIFY(m_window);
        m_window->resize(1280, 860);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

private Q_SLOTS:
    void initTestCase() { openApp(kCashier, QStringLiteral("/caissier/home")); }
    void cleanupTestCase() { m_engine.reset(); }

    void dayTab() {
        QTRY_VERIFY(findShown(content(), QStringLiteral("caissierShell")));
        test::clickItem(findText(content(), QStringLiteral("Suivi")));
        QTRY_VERIFY_WITH_TIMEOUT(findShown(content(), QStringLiteral("dayPaymentCard")), 10000);
        // The list builds its cards over a few frames: every card is in once the names are.
        QTRY_COMPARE(shownTexts(QStringLiteral("dayStudentName")),
                     (QStringList{QStringLiteral("Amani Kalala"), QStringLiteral("Esther Lunda"), QString::fromUtf8("Héritier Banza")}));
        QCOMPARE(shownTexts(QStringLiteral("dayTrancheLine")).value(1),
                 QString::fromUtf8("2ème Tranche — Payé : 50.00$ — Reste : 250.00$"));
        QCOMPARE(shownTexts(QStringLiteral("dayTrancheLine")).value(3),
                 QString::fromUtf8("1ère Tranche — Payé : 200.00$ — Reste : -50.00$"));
        QTest::qWait(800);
        test::screenshot(m_window, QStringLiteral("caissier_suivi_jour"));
        test::clickItem(findShown(content(), QStringLiteral("deletePaymentsButton")));
        QObject* dialog = dialogNamed("deleteConfirmDialog");
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("opened").toBool());
        QCOMPARE(dialog->property("title").toString(), QString::fromUtf8("Supprimer les paiements du jour ?"));
        QTest::qWait(300);
        test::screenshot(m_window, QStringLiteral("caissier_suivi_confirmation"));
        QMetaObject::invokeMethod(dialog, "close");
        QTRY_VERIFY(!dialog->property("visible").toBool());
        TAVRIN_NO_QML_WARNINGS();
    }

    void classPage() {
        test::clickItem(findShown(content(), QStringLiteral("parClasseTab")));
        QTRY_VERIFY_WITH_TIMEOUT(findShown(content(), QStringLiteral("suiviClassRow")), 10000);
        QTest::qWait(500);
        test::screenshot(m_window, QStringLiteral("caissier_suivi_classes"));
        test::clickItem(findShown(content(), QStringLiteral("suiviClassRow")));
        QTRY_VERIFY_WITH_TIMEOUT(findShown(content(), QStringLiteral("classGroupCard")), 10000);
        QTRY_COMPARE(shownTexts(QStringLiteral("classGroupName")).size(), 4);
        QCOMPARE(shownTexts(QStringLiteral("classTrancheLine")).value(1), QString::fromUtf8("2ème Tranche — 1200.50$ / 1200.50$"));
        QQuickItem* report = findShown(content(), QStringLiteral("classReportButton"));
        QVERIFY(report);
        QTRY_VERIFY(report->isEnabled());
        QTest::qWait(500);
        test::screenshot(m_window, QStringLiteral("caissier_suivi_classe"));
        PageStack::instance().pop();
        QTRY_VERIFY(!findShown(content(), QStringLiteral("caissierSuiviClasseDetailPage")));
        TAVRIN_NO_QML_WARNINGS();
    }
};

QTEST_MAIN(TestCaissierSuiviView)
#include "tst_view_caissier_suivi.moc"
