// The payment follow-up on the real display with the demo secretary: opened from her tile
// "Finances", with its back arrow; grey bins whose tap opens the refusal dialog and sends nothing.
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

const QString kSecretary = QStringLiteral(
    R"({"userId":"5c2e9f0a-0d6b-4e43-9a59-100000000005","role":"Secretaire_Prefet","schoolId":"5c2e9f0a-0d6b-4e43-9a59-000000000001","fullName":"Mbuyi Claire","schoolName":"Complexe Scolaire Démo","matricule":"SEC001"})");
[[maybe_unused]] const QString kCashier = QStringLiteral(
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

class TestSecretaireSuiviView : public QObject {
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
    void initTestCase() { openApp(kSecretary, QStringLiteral("/secretaire/home")); }
    void cleanupTestCase() { m_engine.reset(); }

    void refusal() {
        QTRY_VERIFY_WITH_TIMEOUT(findText(content(), QStringLiteral("Finances")), 10000);
        QTest::qWait(300);
        test::clickItem(findText(content(), QStringLiteral("Finances")));
        QTRY_VERIFY_WITH_TIMEOUT(findShown(content(), QStringLiteral("dayPaymentCard")), 10000);
        QQuickItem* page = findShown(content(), QStringLiteral("caissierSuiviScreen"));
        QVERIFY(page);
        QVERIFY(findShown(page, QStringLiteral("appBarBackButton")));
        QTest::qWait(800);  // the push's transition ends
        test::screenshot(m_window, QStringLiteral("secretaire_suivi_jour"));
        m_backend.clearRequests();
        test::clickItem(findShown(content(), QStringLiteral("deletePaymentsButton")));
        QObject* dialog = dialogNamed("deleteRefusalDialog");
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("opened").toBool());
        QCOMPARE(dialog->property("title").toString(), QString::fromUtf8("Action non autorisée"));
        QTest::qWait(400);
        test::screenshot(m_window, QStringLiteral("secretaire_suivi_refus"));
        QMetaObject::invokeMethod(dialog, "close");
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QTest::qWait(200);
        QVERIFY(m_backend.procedures().empty());
        test::clickItem(findShown(page, QStringLiteral("appBarBackButton")));
        QTRY_VERIFY(!findShown(content(), QStringLiteral("caissierSuiviScreen")));
        TAVRIN_NO_QML_WARNINGS();
    }
};

QTEST_MAIN(TestSecretaireSuiviView)
#include "tst_view_secretaire_suivi.moc"
