// The teacher's "Classe" tab on the real display, against the demo school of the local stand-in backend: the
// week under its day headings, and a lesson card that opens its class's students (count and numbered cards)
// until the sheet's close cross closes it.
#include "consent/consent_gate_host.h"
#include "core/utils/notice_host.h"
#include "devbackend/local_backend.h"
#include "platform/link_monitor.h"
#include "platform/preferences_store.h"
#include "platform/secure_store.h"
#include "routing/router.h"
#include "screens/professeur/professeur_classe_screen.h"
#include "services/auth_notifier.h"
#include "services/connectivity_service.h"
#include "services/secure_storage_service.h"
#include "support/in_memory_preferences_store.h"
#include "support/in_memory_secure_store.h"
#include "support/test_support.h"
#include "support/view_harness.h"

#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTest>

using namespace tavrin;

namespace {

// The demo teacher (matricule PROF001 of the demo school "primaire").
const QString kTeacher = QStringLiteral(
    R"({"userId":"5c2e9f0a-0d6b-4e43-9a59-100000000002","role":"Professeur","schoolId":"5c2e9f0a-0d6b-4e43-9a59-000000000001","fullName":"Kabila Jean","schoolName":"Complexe Scolaire Démo","matricule":"PROF001"})");

// A link that can be cut.
class SwitchLink : public LinkMonitor {
public:
    bool up = true;
    QCoro::Task<LinkTypes> currentLinks() override {
        LinkTypes links{up ? LinkType::Wifi : LinkType::None};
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

void visibleTexts(QQuickItem* root, const QString& objectName, QStringList& out) {
    if (!root || !root->isVisible()) return;
    if (root->objectName() == objectName) out << root->property("text").toString();
    for (QQuickItem* child : root->childItems()) visibleTexts(child, objectName, out);
}

// The demo's students of a class, as the stand-in answers them (the first reply that matches).
int demoStudentCount(const std::string& classId) {
    const dev::DevJson demo = test::demoScenario();
    for (const auto& reply : demo["procedures"]["query_students_by_class"]["replies"])
        if (reply.contains("match") && reply["match"].value("p_class_id", "") == classId) return int(reply["body"].size());
    return 0;
}

}  // namespace

class TestProfesseurClasseView : public QObject {
    Q_OBJECT

    std::unique_ptr<test::LocalBackend> m_backend;
    std::shared_ptr<InMemoryPreferencesStore> m_prefs = std::make_shared<InMemoryPreferencesStore>();
    std::shared_ptr<InMemorySecureStore> m_secure = std::make_shared<InMemorySecureStore>();
    std::shared_ptr<SwitchLink> m_link = std::make_shared<SwitchLink>();
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow* m_window = nullptr;

    QStringList texts(const QString& objectName) {
        QStringList out;
        visibleTexts(m_window->contentItem(), objectName, out);
        return out;
    }
    QQuickItem* shown(const QString& objectName) { return findShown(m_window->contentItem(), objectName); }

private Q_SLOTS:
    void initTestCase() {
        test::isolateAppFolders();
        test::captureQmlWarnings();
        Clock::instance().setFake(test::utc(2026, 3, 2, 9, 0));  // a Monday
        m_backend = std::make_unique<test::LocalBackend>(test::demoScenario());
        setPreferencesForTesting(m_prefs);
        m_secure->entries.insert(QStringLiteral("user_session"), kTeacher);
        SecureStorageService::instance().setStoreForTesting(m_secure);
        ConnectivityService::instance().setMonitorForTesting(m_link);
        AuthNotifier::instance().updateSession(UserSession::fromJson(kTeacher));
        QCoro::waitFor(Router::instance().build());
        QCOMPARE(Router::instance().location(), QStringLiteral("/professeur/home"));

        ConsentGateHostState::instance().resetForTesting();
        ConsentGateHostState::instance().start(true);
        m_engine = std::make_unique<QQmlApplicationEngine>();
        test::prepareViewEngine(*m_engine);
        m_engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Tavrin/window/Main.qml")));
        QCOMPARE(m_engine->rootObjects().size(), 1);
        m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().first());
        QVERIFY(m_window);
        m_window->resize(1000, 760);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }
    void cleanupTestCase() {
        m_engine.reset();
        Clock::instance().setReal();
    }

    // The first tab shows the week: "Lundi" first with the demo teacher's three Monday lessons, in the
    // reply's order, each card with its subject; no band, no notice.
    void weekUnderItsDays() {
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("weekList")), 10000);
        QTRY_COMPARE(texts(QStringLiteral("dayHeading")).value(0), QStringLiteral("Lundi"));
        QCOMPARE(texts(QStringLiteral("dayHeading")).value(1), QStringLiteral("Mardi"));
        const QStringList names = texts(QStringLiteral("weekLessonClassName"));
        QCOMPARE(names.mid(0, 3), (QStringList{QStringLiteral("2ème B"), QStringLiteral("3ème A"), QStringLiteral("1ère A")}));
        QCOMPARE(texts(QStringLiteral("weekLessonSubject")).value(0), QStringLiteral("Cours: Sciences"));
        QVERIFY(!shown(QStringLiteral("offlineBanner")));
        QVERIFY(!shown(QStringLiteral("weekEmpty")));
        QVERIFY(!NoticeHost::instance().showing());
        QTest::qWait(400);
        test::screenshot(m_window, QStringLiteral("professeur_classe_week"));
        TAVRIN_NO_QML_WARNINGS();
    }

    // A card opens its class's students: the class and its subject in the header, the count, numbered cards;
    // the cross closes the sheet.
    void studentsSheet() {
        QQuickItem* card = shown(QStringLiteral("lessonCard"));
        QVERIFY(card);
        test::clickItem(card);
        QQuickItem* title = nullptr;
        QTRY_VERIFY((title = shown(QStringLiteral("studentsSheetTitle"))) && title->isVisible());
        QCOMPARE(title->property("text").toString(), QStringLiteral("2ème B"));
        QQuickItem* subject = shown(QStringLiteral("studentsSheetSubject"));
        QVERIFY(subject && subject->isVisible());
        QCOMPARE(subject->property("text").toString(), QStringLiteral("Cours: Sciences"));
        const int expected = demoStudentCount("c1000000-0000-4000-8000-000000000002");
        QVERIFY(expected > 0);
        QQuickItem* count = nullptr;
        QTRY_VERIFY((count = shown(QStringLiteral("studentsCount"))) && count->isVisible());
        QCOMPARE(count->property("text").toString(), QString::number(expected) + QStringLiteral(" élève(s)"));
        QQuickItem* list = shown(QStringLiteral("classStudentList"));
        QVERIFY(list && list->isVisible() && list->height() > 0);
        QTest::qWait(400);  // the sheet's slide ends
        test::screenshot(m_window, QStringLiteral("professeur_classe_students"));
        QVERIFY(!NoticeHost::instance().showing());

        QPointer<QQuickItem> cross = shown(QStringLiteral("studentsSheetClose"));
        QVERIFY(cross);
        test::clickItem(cross);
        QTRY_VERIFY(!shown(QStringLiteral("studentsSheetTitle")));
        TAVRIN_NO_QML_WARNINGS();
    }
};

QTEST_MAIN(TestProfesseurClasseView)
#include "tst_view_professeur_classe.moc"
