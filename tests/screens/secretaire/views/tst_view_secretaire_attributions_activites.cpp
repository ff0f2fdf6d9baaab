// The secretary's assignments and day of activities on the real display, pushed on the app's page stack over
// the secretary's home, against the demo "secondaire" school of the local stand-in backend: "Attributions"
// with its two tabs and a sheet with its ticks saved, "Titulaires" alone, the activities with rows and with no
// class, at 1280 and 600 pixels wide.
#include "kit/notice_host.h"
#include "devbackend/local_backend.h"
#include "routing/page_stack.h"
#include "screens/secretaire/secretaire_activites_screen.h"
#include "screens/secretaire/secretaire_attribution_screen.h"
#include "support/app_view_fixture.h"

#include <QQuickWindow>
#include <QTest>
#include <functional>

using namespace tavrin;
using J = dev::DevJson;
using test::findShown;

namespace {

// The demo secretary of the "secondaire" school (SEC002).
const QString kSecretary = QStringLiteral(
    R"({"userId":"5c2e9f0a-0d6b-4e43-9a59-200000000001","role":"Secretaire_Prefet","schoolId":"5c2e9f0a-0d6b-4e43-9a59-000000000002","fullName":"Kabeya Sarah","schoolName":"Institut Secondaire Démo","matricule":"SEC002"})");

}  // namespace

// The test functions run in the order they are declared, on one started app and one window. Each
// pushes its page over the secretary's home and ends with popAll(), so the next one starts from an
// empty page stack.
class TestSecretaireAttributionsActivitesView : public QObject {
    Q_OBJECT

    test::AppViewFixture m_fx;
    // Built once in initTestCase() and kept unchanged; a test that needs other replies edits a
    // copy and sets this one back afterwards.
    J m_demo;

    QStringList texts(const char* objectName) const { return m_fx.texts(QString::fromUtf8(objectName)); }
    QQuickItem* shown(const char* objectName) const { return m_fx.shown(QString::fromUtf8(objectName)); }
    // Empty while nothing is pushed, so the home's own title is never taken for that of a page
    // under test.
    QString title() {
        QQuickItem* page = PageStack::instance().depth() > 0 ? shownPage() : nullptr;
        if (!page) return {};
        auto* header = page->property("header").value<QQuickItem*>();
        return header ? header->property("title").toString() : QString();
    }
    // Null when neither page is shown. popAll() and title() rely on these names: a page missing
    // from the list would have no title here, and popAll() would not wait for it to go.
    QQuickItem* shownPage() {
        for (const char* name : {"secretaireAttributionScreen", "secretaireActivitesScreen"})
            if (QQuickItem* page = shown(name)) return page;
        return nullptr;
    }
    // The state object is looked up among the page's QObject descendants, so fetch it again for
    // each pushed page; null when the page is not shown or holds no T.
    template <typename T>
    T* model(const char* page) {
        QQuickItem* item = shown(page);
        return item ? item->findChild<T*>() : nullptr;
    }
    // An empty stack is not enough: the wait also covers the page leaving the display, so the next
    // test cannot read texts from the old one. A failed wait returns from this helper only, not
    // from the calling test.
    void popAll() {
        PageStack::instance().clear();
        QTRY_COMPARE(PageStack::instance().depth(), 0);
        QTRY_VERIFY(!shownPage());
    }
    // Leaves the window 600 wide, so a caller that goes on clicking or taking 1280 screenshots
    // must resize it first. The width ends the picture's name: "titulaires_alone" gives
    // "titulaires_alone_1280" and "titulaires_alone_600".
    void atWidths(const QString& name, const std::function<void()>& check = {}) {
        for (int width : {1280, 600}) {
            m_fx.window->resize(width, 800);
            // A resize is only a request to the window system, so the new width may arrive later.
            QTRY_COMPARE(m_fx.window->width(), width);
            QTest::qWait(350);
            if (check) check();
            test::screenshot(m_fx.window, name + QLatin1Char('_') + QString::number(width));
        }
    }

private Q_SLOTS:
    void initTestCase() {
        m_demo = test::demoScenario();
        m_fx.startSignedIn(kSecretary, {.size = {1280, 800}, .route = QStringLiteral("/secretaire/home"), .scenario = m_demo});
    }
    void cleanupTestCase() { m_fx.stop(); }
    // Qt Test calls this after each test function, so the check for QML warnings covers them all
    // without a line in each.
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
        m_fx.window->resize(1280, 800);
        QTest::qWait(300);
        test::clickItem(shown("teacherCard"));
        QTRY_VERIFY(screen->profSubjectsTab()->openedSheet());
        // Valid only while the sheet is open; after the save below, openedSheet() is null and
        // neither this pointer nor the popup's items are used again.
        secretaire::AssignmentSheetState* sheet = screen->profSubjectsTab()->openedSheet();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->loading(), 10000);
        QObject* popup = sheet->view();
        QVERIFY(popup);
        QTRY_VERIFY(popup->property("opened").toBool());
        QTest::qWait(400);
        // The teacher's two stored subjects, in the order the sheet holds them, which is not the
        // order of the ids.
        QCOMPARE(sheet->chosenIds(), (QStringList{"d2000000-0000-4000-8000-000000000003", "d2000000-0000-4000-8000-000000000001"}));
        // Searching from the popup's content keeps the lookups to the sheet, apart from the page
        // beneath it.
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
        test::screenshot(m_fx.window, QStringLiteral("attributions_subject_sheet_1280"));
        m_fx.window->resize(600, 800);
        QTest::qWait(400);
        test::screenshot(m_fx.window, QStringLiteral("attributions_subject_sheet_600"));

        // Emptied just before the click, so the request and the notice found below can only come
        // from this save.
        m_fx.backend.clearRequests();
        NoticeHost::instance().clear();
        test::clickItem(findShown(content, QStringLiteral("saveButton")));
        QTRY_COMPARE(NoticeHost::instance().message(), QStringLiteral("Matières enregistrées avec succès"));
        QTRY_VERIFY(!screen->profSubjectsTab()->openedSheet());
        QTRY_VERIFY(texts("teacherName").size() == 3);
        QString ids;
        // The last matching request wins; if none was sent, ids stays empty and the comparison
        // fails. The new tick comes last: 003 and 001 were there, 004 is added, and the text is
        // compared with its order and without spaces.
        for (const auto& r : m_fx.backend.requests())
            if (r.procedure() == "manage_teacher_subjects") ids = QString::fromStdString(r.json()["p_subject_ids"].dump());
        QCOMPARE(ids, QStringLiteral(R"(["d2000000-0000-4000-8000-000000000003","d2000000-0000-4000-8000-000000000001","d2000000-0000-4000-8000-000000000004"])"));
        // The teachers' query being the last call shows that the list was loaded again after the
        // save; the three names alone could still be the old ones.
        QTRY_VERIFY(!m_fx.backend.procedures().empty() && m_fx.backend.procedures().back() == "query_profiles_by_role");
        NoticeHost::instance().clear();

        // The second tab, by a tap.
        m_fx.window->resize(1280, 800);
        test::clickItem(shown("attributionTab_1"));
        QTRY_COMPARE(screen->currentTab(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(texts("homeroomLine"),
                                  (QStringList{"Titulaire de : 2ème Commerciale", "Titulaire de : 1ère Scientifique",
                                               "Titulaire de : Aucune classe"}),
                                  10000);
        atWidths(QStringLiteral("attributions_homeroom"));
        popAll();
    }

    // The same secretary and demo data, but the page is pushed with "primaire": the pushed
    // property alone turns it into "Titulaires", without tabs or pager.
    void homeroomAlone() {
        QVERIFY(PageStack::instance().push(PageStack::modulePage(QStringLiteral("screens/secretaire/SecretaireAttributionScreen.qml")),
                                           {{QStringLiteral("schoolType"), QStringLiteral("primaire")}}));
        QTRY_VERIFY(shown("secretaireAttributionScreen"));
        QCOMPARE(title(), QStringLiteral("Titulaires"));
        QTRY_COMPARE_WITH_TIMEOUT(texts("homeroomLine").size(), 3, 10000);
        // Checked once the three lines are there, so the tab is not merely late in appearing.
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
        // The count comes first because a failed QCOMPARE leaves the test, so front() is never
        // called on an empty list. Of the three activities, just one has a due line, and only its
        // fixed beginning is compared.
        QCOMPARE(texts("activityDue").size(), 1);
        QVERIFY(texts("activityDue").front().startsWith(QStringLiteral("À rendre le : ")));
        auto* screen = model<secretaire::ActivitesScreenState>("secretaireActivitesScreen");
        QVERIFY(screen);
        QCOMPARE(texts("activitesHeading"), QStringList{screen->heading()});
        atWidths(QStringLiteral("activites_rows"));

        // The chip "Devoir": the tests give way to the empty line.
        m_fx.window->resize(1280, 800);
        QTest::qWait(200);
        test::clickItem(shown("filterChip_Devoir"));
        QTRY_COMPARE(screen->filter(), QStringLiteral("Devoir"));
        QTRY_VERIFY(!screen->loading());
        // Exactly one such line: the single "Devoir" among the three activities keeps one of the
        // two classes filled, and the other has nothing left to list.
        QTRY_COMPARE(texts("noActivity"), QStringList{QStringLiteral("Aucune action pédagogique aujourd'hui")});
        QVERIFY(shown("filterChip_Devoir")->property("checked").toBool());
        QVERIFY(!shown("filterChip_Tous")->property("checked").toBool());
        QTest::qWait(200);
        test::screenshot(m_fx.window, QStringLiteral("activites_devoir_1280"));
        popAll();
    }

    // Only the reply listing the classes is replaced, by an empty array, and before the push, so
    // that the page's first load already gets it. The calendar and the heading must stay on
    // display.
    void activitiesWithoutClass() {
        J scenario = m_demo;
        scenario["procedures"]["get_classes_by_school"] = J{{"body", J::array()}};
        m_fx.backend.setScenario(scenario);
        QVERIFY(PageStack::instance().push(PageStack::modulePage(QStringLiteral("screens/secretaire/SecretaireActivitesScreen.qml"))));
        QTRY_VERIFY(shown("secretaireActivitesScreen"));
        QTRY_VERIFY_WITH_TIMEOUT(shown("noClass"), 10000);
        QVERIFY(shown("activitesCalendar"));
        QVERIFY(shown("activitesHeading"));
        atWidths(QStringLiteral("activites_no_class"));
        popAll();
        // The backend is shared by all tests, so without this a test added below would find a
        // school with no classes.
        m_fx.backend.setScenario(m_demo);
    }
};

QTEST_MAIN(TestSecretaireAttributionsActivitesView)
#include "tst_view_secretaire_attributions_activites.moc"
