// The secretary's assignments and day of activities on the real display, pushed on the app's page stack over
// the secretary's home, against the demo "secondaire" school of the local stand-in backend: "Attributions"
// with its two tabs and a sheet with its ticks saved, "Titulaires" alone, the activities with rows and with no
// class, at 1280 and 600 pixels wide.
#include "consent/consent_gate_host.h"
#include "core/utils/notice_host.h"
#include "platform/backend_client.h"
#include "platform/link_monitor.h"
#include "platform/preferences_store.h"
#include "platform/secure_store.h"
#include "routing/page_stack.h"
#include "routing/router.h"
#include "screens/secretaire/secretaire_activites_screen.h"
#include "screens/secretaire/secretaire_attribution_screen.h"
#include "services/auth_notifier.h"
#include "services/connectivity_service.h"
#include "services/secure_storage_service.h"
#include "support/test_support.h"
#include "support/view_harness.h"

#include "dev_backend.h"

#include <QQmlApplicationEngine>
#include <functional>
#include <QQuickWindow>
#include <QTest>

using namespace tavrin;
using J = dev::DevJson;

namespace {

// The demo secretary of the "secondaire" school (SEC002).
const QString kSecretary = QStringLiteral(
    R"({"userId":"5c2e9f0a-0d6b-4e43-9a59-200000000001","role":"Secretaire_Prefet","schoolId":"5c2e9f0a-0d6b-4e43-9a59-000000000002","fullName":"Kabeya Sarah","schoolName":"Institut Secondaire Démo","matricule":"SEC002"})");

class SteadyLink : public LinkMonitor {
public:
    QCoro::Task<LinkTypes> currentLinks() override {
        LinkTypes links{LinkType::Wifi};
        co_return links;
    }
};

// The first visible item of `root`'s visual tree named `objectName`.
QQuickItem* findShown(QQuickItem* root, const QString& objectName) {
    if (!root || !root->isVisible()) return nullptr;
    if (root->objectName() == objectName) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findShown(child, objectName)) return found;
    return nullptr;
}

void visibleTexts(QQuickItem* root, const QString& objectName, QStringList& out) {
    if (!root || !root->isVisible()) return;
    if (root->objectName() == objectName) out << root->property("text").toString();
    for (QQuickItem* child : root->childItems()) visibleTexts(child, objectName, out);
}

}  // namespace

class TestSecretaireAttributionsActivitesView : public QObject {
    Q_OBJECT

    dev::DevBackend m_backend;
    J m_demo;
    std::shared_ptr<InMemoryPreferencesStore> m_prefs = std::make_shared<InMemoryPreferencesStore>();
    std::shared_ptr<InMemorySecureStore> m_secure = std::make_shared<InMemorySecureStore>();
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow* m_window = nullptr;

    QStringList texts(const char* objectName) {
        QStringList out;
        visibleTexts(m_window->contentItem(), QString::fromUtf8(objectName), out);
        return out;
    }
    QQuickItem* shown(const char* objectName) { return findShown(m_window->contentItem(), QString::fromUtf8(objectName)); }
    QString title() {
        QQuickItem* page = PageStack::instance().depth() > 0 ? shownPage() : nullptr;
        if (!page) return {};
        auto* header = page->property("header").value<QQuickItem*>();
        return header ? header->property("title").toString() : QString();
    }
    QQuickItem* shownPage() {
        for (const char* name : {"secretaireAttributionScreen", "secretaireActivitesScreen"})
            if (QQuickItem* page = shown(name)) return page;
        return nullptr;
    }
    template <typename T>
    T* model(const char* page) {
        QQuickItem* item = shown(page);
        return item ? item->findChild<T*>() : nullptr;
    }
    void popAll() {
        PageStack::instance().clear();
        QTRY_COMPARE(PageStack::instance().depth(), 0);
        QTRY_VERIFY(!shownPage());
    }
    void atWidths(const QString& name, const std::function<void()>& check = {}) {
        for (int width : {1280, 600}) {
            m_window->resize(width, 800);
            QTRY_COMPARE(m_window->width(), width);
            QTest::qWait(350);
            if (check) check();
            test::screenshot(m_window, name + QLatin1Char('_') + QString::number(width));
        }
    }

private Q_SLOTS:
    void initTestCase() {
        test::isolateAppFolders();
        test::captureQmlWarnings();
        m_demo = dev::DevBackend::readScenarioFile(qEnvironmentVariable("TAVRIN_TEST_SOURCE_DIR").toStdString() +
                                                   "/devbackend/scenarios/demo.json");
        m_backend.setScenario(m_demo);
        m_backend.start();
        BackendClient::instance().initialize(QString::fromStdString(m_backend.baseUrl()), QStringLiteral("demo-key"));

        setPreferencesForTesting(m_prefs);
        m_secure->entries.insert(QStringLiteral("user_session"), kSecretary);
        SecureStorageService::instance().setStoreForTesting(m_secure);
        ConnectivityService::instance().setMonitorForTesting(std::make_shared<SteadyLink>());
        AuthNotifier::instance().updateSession(UserSession::fromJson(kSecretary));
        QCoro::waitFor(Router::instance().build());
        QCOMPARE(Router::instance().location(), QStringLiteral("/secretaire/home"));

        ConsentGateHostState::instance().resetForTesting();
        ConsentGateHostState::instance().start(true);
        m_engine = std::make_unique<QQmlApplicationEngine>();
        test::prepareViewEngine(*m_engine);
        m_engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Tavrin/window/Main.qml")));
        QCOMPARE(m_engine->rootObjects().size(), 1);
        m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().first());
        QVERIFY(m_window);
        m_window->resize(1280, 800);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }
    void cleanupTestCase() { m_engine.reset(); }
    void cleanup() { TAVRIN_NO_QML_WARNINGS(); }

    // "Attributions": the two tabs, the teachers of each, a sheet opened with the teacher's ticks, one more
    // tick, saved: the notice, the sheet closed, the list reloaded.
    void attributions() {
        QVERIFY(PageStack::instance().push(PageStack::modulePage(QStringLiteral("screens/secretaire/SecretaireAttributionScreen.qml")),
                                           {{QStringLiteral("schoolType"), QStringLiteral("secondaire")}}));
        QTRY_VERIFY(shown("secretaireAttributionScreen"));
        QCOMPARE(title(), QStringLiteral("Attributions"));
        QTRY_COMPARE_WITH_TIMEOUT(texts("teacherName"), (QStringList{"Mulumba Daniel", "Tshala Ruth", "Kalonji Michel"}), 10000);
        QVERIFY(shown("attributionTab_0") && shown("attributionTab_1"));
        atWidths(QStringLiteral("attributions_subjects"));

        auto* screen = model<secretaire::AttributionScreenState>("secretaireAttributionScreen");
        QVERIFY(screen);
        m_window->resize(1280, 800);
        QTest::qWait(300);
        test::clickItem(shown("teacherCard"));
        QTRY_VERIFY(screen->profSubjectsTab()->openedSheet());
        secretaire::AssignmentSheetState* sheet = screen->profSubjectsTab()->openedSheet();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->loading(), 10000);
        QObject* popup = sheet->view();
        QVERIFY(popup);
        QTRY_VERIFY(popup->property("opened").toBool());
        QTest::qWait(400);
        QCOMPARE(sheet->chosenIds(), (QStringList{"d2000000-0000-4000-8000-000000000003", "d2000000-0000-4000-8000-000000000001"}));
        auto* content = popup->property("contentItem").value<QQuickItem*>();
        QCOMPARE(findShown(content, QStringLiteral("sheetTitle"))->property("text").toString(), QStringLiteral("Matières : Mulumba Daniel"));
        QQuickItem* anglais = findShown(content, QStringLiteral("choice_3"));
        QVERIFY(anglais);
        QVERIFY(!anglais->property("checked").toBool());
        test::clickItem(anglais);
        QTRY_COMPARE(sheet->chosenIds().size(), 3);
        QVERIFY(anglais->property("checked").toBool());
        QVERIFY(findShown(content, QStringLiteral("choice_0"))->property("checked").toBool());
        QTest::qWait(300);
        test::screenshot(m_window, QStringLiteral("attributions_subject_sheet_1280"));
        m_window->resize(600, 800);
        QTest::qWait(400);
        test::screenshot(m_window, QStringLiteral("attributions_subject_sheet_600"));

        m_backend.clearRequests();
        NoticeHost::instance().clear();
        test::clickItem(findShown(content, QStringLiteral("saveButton")));
        QTRY_COMPARE(NoticeHost::instance().message(), QStringLiteral("Matières enregistrées avec succès"));
        QTRY_VERIFY(!screen->profSubjectsTab()->openedSheet());
        QTRY_VERIFY(texts("teacherName").size() == 3);
        QString ids;
        for (const auto& r : m_backend.requests())
            if (r.procedure() == "manage_teacher_subjects") ids = QString::fromStdString(r.json()["p_subject_ids"].dump());
        QCOMPARE(ids, QStringLiteral(R"(["d2000000-0000-4000-8000-000000000003","d2000000-0000-4000-8000-000000000001","d2000000-0000-4000-8000-000000000004"])"));
        QTRY_VERIFY(!m_backend.procedures().empty() && m_backend.procedures().back() == "query_profiles_by_role");
        NoticeHost::instance().clear();

        // The second tab, by a tap.
        m_window->resize(1280, 800);
        test::clickItem(shown("attributionTab_1"));
        QTRY_COMPARE(screen->currentTab(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(texts("homeroomLine"),
                                  (QStringList{"Titulaire de : 2ème Commerciale", "Titulaire de : 1ère Scientifique",
                                               "Titulaire de : Aucune classe"}),
                                  10000);
        atWidths(QStringLiteral("attributions_homeroom"));
        popAll();
    }

    void homeroomAlone() {
        QVERIFY(PageStack::instance().push(PageStack::modulePage(QStringLiteral("screens/secretaire/SecretaireAttributionScreen.qml")),
                                           {{QStringLiteral("schoolType"), QStringLiteral("primaire")}}));
        QTRY_VERIFY(shown("secretaireAttributionScreen"));
        QCOMPARE(title(), QStringLiteral("Titulaires"));
        QTRY_COMPARE_WITH_TIMEOUT(texts("homeroomLine").size(), 3, 10000);
        QVERIFY(!shown("attributionTab_0"));
        QVERIFY(!shown("attributionPager"));
        atWidths(QStringLiteral("titulaires_alone"));
        popAll();
    }

    void activitiesWithRows() {
        QVERIFY(PageStack::instance().push(PageStack::modulePage(QStringLiteral("screens/secretaire/SecretaireActivitesScreen.qml"))));
        QTRY_VERIFY(shown("secretaireActivitesScreen"));
        QCOMPARE(title(), QStringLiteral("Activités pédagogiques"));
        QTRY_VERIFY_WITH_TIMEOUT(shown("activitesList"), 10000);
        QTRY_COMPARE(texts("classHeader"), (QStringList{"1ère Scientifique", "2ème Commerciale"}));
        QTRY_COMPARE(texts("activitySubject"), (QStringList{"Physique", "Chimie", "Comptabilité"}));
        QCOMPARE(texts("typeBadgeText"), (QStringList{"Interro", "Interro", "Devoir"}));
        QCOMPARE(texts("activityDue").size(), 1);
        QVERIFY(texts("activityDue").front().startsWith(QStringLiteral("À rendre le : ")));
        auto* screen = model<secretaire::ActivitesScreenState>("secretaireActivitesScreen");
        QVERIFY(screen);
        QCOMPARE(texts("activitesHeading"), QStringList{screen->heading()});
        atWidths(QStringLiteral("activites_rows"));

        // The chip "Devoir": the tests give way to the empty line.
        m_window->resize(1280, 800);
        QTest::qWait(200);
        test::clickItem(shown("filterChip_Devoir"));
        QTRY_COMPARE(screen->filter(), QStringLiteral("Devoir"));
        QTRY_VERIFY(!screen->loading());
        QTRY_COMPARE(texts("noActivity"), QStringList{QStringLiteral("Aucune action pédagogique aujourd'hui")});
        QVERIFY(shown("filterChip_Devoir")->property("checked").toBool());
        QVERIFY(!shown("filterChip_Tous")->property("checked").toBool());
        QTest::qWait(200);
        test::screenshot(m_window, QStringLiteral("activites_devoir_1280"));
        popAll();
    }

    void activitiesWithoutClass() {
        J scenario = m_demo;
        scenario["procedures"]["get_classes_by_school"] = J{{"body", J::array()}};
        m_backend.setScenario(scenario);
        QVERIFY(PageStack::instance().push(PageStack::modulePage(QStringLiteral("screens/secretaire/SecretaireActivitesScreen.qml"))));
        QTRY_VERIFY(shown("secretaireActivitesScreen"));
        QTRY_VERIFY_WITH_TIMEOUT(shown("noClass"), 10000);
        QVERIFY(shown("activitesCalendar"));
        QVERIFY(shown("activitesHeading"));
        atWidths(QStringLiteral("activites_no_class"));
        popAll();
        m_backend.setScenario(m_demo);
    }
};

QTEST_MAIN(TestSecretaireAttributionsActivitesView)
#include "tst_view_secretaire_attributions_activites.moc"
