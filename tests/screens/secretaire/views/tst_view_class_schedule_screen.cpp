// The secretary's weekly timetable on the real display, pushed over the secretary's home page onto the app's
// page stack, against the demo school "secondaire" of the local stand-in: Monday's class cards in sort order,
// the empty Saturday, the add sheet opened on Wednesday (incomplete, then saved), the delete dialog, and the
// back arrow.
#include "kit/notice_host.h"
#include "routing/page_stack.h"
#include "screens/secretaire/secretaire_class_schedule_screen.h"
#include "support/app_view_fixture.h"

#include <QPointer>
#include <QQuickWindow>
#include <QTest>

using namespace tavrin;
using tavrin::secretaire::AddScheduleBottomSheetState;
using tavrin::secretaire::ClassScheduleScreenState;

namespace {

// The demo secretary of the secondary school (SEC002 of DEMO02).
const QString kSecretary = QStringLiteral(
    R"({"userId":"5c2e9f0a-0d6b-4e43-9a59-200000000001","role":"Secretaire_Prefet","schoolId":"5c2e9f0a-0d6b-4e43-9a59-000000000002","fullName":"Kabeya Sarah","schoolName":"Institut Secondaire Démo","matricule":"SEC002"})");

// Whether an item lies within the window (the strip's other days are laid out beside the shown one).
bool onScreen(QQuickItem* item) {
    const QPointF p = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    return p.x() >= 0 && p.y() >= 0 && p.x() < item->window()->width() && p.y() < item->window()->height();
}

}  // namespace

class TestClassScheduleView : public QObject {
    Q_OBJECT

    test::AppViewFixture m_fx;

    // The texts of the shown day only.
    QStringList dayTexts(int day, const QString& objectName) {
        QStringList out;
        test::shownTexts(m_fx.shown(QStringLiteral("dayList_%1").arg(day)), objectName, out);
        return out;
    }
    ClassScheduleScreenState* model() {
        QQuickItem* page = m_fx.shown(QStringLiteral("classScheduleScreen"));
        return page ? page->findChild<ClassScheduleScreenState*>() : nullptr;
    }
    QString notice() const { return NoticeHost::instance().showing() ? NoticeHost::instance().message() : QString(); }

private Q_SLOTS:
    void initTestCase() {
        m_fx.startSignedIn(kSecretary, QStringLiteral("/secretaire/home"), {1000, 760});
        QTest::qWait(300);
    }
    void cleanupTestCase() { m_fx.stop(); }

    // Pushed over the home, the screen opens on "Lundi": one card per class, the class of sort order 1 first
    // although the reply lists the other one first; the title bar's back arrow is there.
    void mondayCards() {
        QVERIFY(PageStack::instance().push(PageStack::modulePage(QStringLiteral("screens/secretaire/SecretaireClassScheduleScreen.qml"))));
        QTRY_VERIFY_WITH_TIMEOUT(model() && !model()->loading(), 10000);
        QTRY_VERIFY(m_fx.shown(QStringLiteral("dayList_1")));
        QCOMPARE(model()->currentTab(), 0);
        QCOMPARE(dayTexts(1, QStringLiteral("scheduleCardTitle")),
                 (QStringList{QStringLiteral("1ère Scientifique"), QStringLiteral("2ème Commerciale")}));
        QCOMPARE(dayTexts(1, QStringLiteral("scheduleTeacher")),
                 (QStringList{QStringLiteral("Mulumba Daniel"), QStringLiteral("Ilunga Marie"), QStringLiteral("Ilunga Marie")}));
        QVERIFY(m_fx.shown(QStringLiteral("addScheduleButton")));
        QVERIFY(m_fx.shown(QStringLiteral("appBarBackButton")));
        QVERIFY(notice().isEmpty());
        QTest::qWait(500);
        test::screenshot(m_fx.window, QStringLiteral("secretaire_emploi_du_temps_lundi"));
        TAVRIN_NO_QML_WARNINGS();
    }

    // The tab "Samedi": no assignation that day.
    void emptySaturday() {
        QQuickItem* tab = m_fx.shown(QStringLiteral("dayTab_Samedi"));
        QVERIFY(tab);
        test::clickItem(tab);
        QTRY_COMPARE(model()->currentTab(), 5);
        QQuickItem* empty = nullptr;
        QTRY_VERIFY((empty = m_fx.shown(QStringLiteral("dayEmpty_6"))) && onScreen(empty));
        QTest::qWait(500);
        test::screenshot(m_fx.window, QStringLiteral("secretaire_emploi_du_temps_samedi"));
        TAVRIN_NO_QML_WARNINGS();
    }

    // "+" on "Mercredi": the sheet for that day; "Cours" waits for a teacher; an incomplete save shows the
    // amber notice above the sheet; complete, it saves day 3, closes and the list is loaded again.
    void addSheet() {
        test::clickItem(m_fx.shown(QStringLiteral("dayTab_Mercredi")));
        QTRY_COMPARE(model()->currentTab(), 2);
        QTest::qWait(400);
        test::clickItem(m_fx.shown(QStringLiteral("addScheduleButton")));
        QQuickItem* title = nullptr;
        QTRY_VERIFY((title = m_fx.shown(QStringLiteral("addScheduleTitle"))));
        QCOMPARE(title->property("text").toString(), QStringLiteral("Nouvelle assignation - Mercredi"));
        QCOMPARE(m_fx.shown(QStringLiteral("addScheduleDay"))->property("text").toString(), QStringLiteral("Jour: Mercredi"));
        QQuickItem* subjects = m_fx.shown(QStringLiteral("subjectFieldBox"));
        QVERIFY(subjects && !subjects->isEnabled());
        auto* form = model()->findChild<AddScheduleBottomSheetState*>();
        QVERIFY(form && form->view());
        QTRY_VERIFY(form->view()->property("opened").toBool());  // the sheet's slide has ended

        NoticeHost::instance().clear();
        test::clickItem(m_fx.shown(QStringLiteral("saveScheduleButton")));
        QTRY_COMPARE(notice(), QStringLiteral("Veuillez remplir tous les champs"));
        QTest::qWait(300);
        test::screenshot(m_fx.window, QStringLiteral("secretaire_emploi_du_temps_ajout"));

        // The drop-downs: the first teacher, his first subject, the first class (by sort order).
        QQuickItem* teachers = m_fx.shown(QStringLiteral("teacherFieldBox"));
        QVERIFY(QMetaObject::invokeMethod(teachers, "activated", Q_ARG(int, 0)));
        QTRY_VERIFY(subjects->isEnabled());
        QCOMPARE(teachers->property("displayText").toString(), QStringLiteral("Mulumba Daniel"));
        QVERIFY(QMetaObject::invokeMethod(subjects, "activated", Q_ARG(int, 1)));
        QTRY_COMPARE(subjects->property("displayText").toString(), QStringLiteral("Chimie"));
        QQuickItem* classes = m_fx.shown(QStringLiteral("classFieldBox"));
        QVERIFY(QMetaObject::invokeMethod(classes, "activated", Q_ARG(int, 0)));
        QTRY_COMPARE(classes->property("displayText").toString(), QStringLiteral("1ère Scientifique"));
        // Another teacher empties "Cours".
        QVERIFY(QMetaObject::invokeMethod(teachers, "activated", Q_ARG(int, 1)));
        QTRY_COMPARE(subjects->property("displayText").toString(), QString());
        QVERIFY(QMetaObject::invokeMethod(subjects, "activated", Q_ARG(int, 0)));
        QTRY_COMPARE(subjects->property("displayText").toString(), QStringLiteral("Comptabilité"));
        QTest::qWait(200);
        test::screenshot(m_fx.window, QStringLiteral("secretaire_emploi_du_temps_ajout_rempli"));

        m_fx.backend.clearRequests();
        NoticeHost::instance().clear();
        test::clickItem(m_fx.shown(QStringLiteral("saveScheduleButton")));
        QTRY_COMPARE_WITH_TIMEOUT(notice(), QStringLiteral("Assignation enregistrée"), 10000);
        QTRY_VERIFY(!m_fx.shown(QStringLiteral("addScheduleTitle")));
        QTRY_VERIFY(!model()->loading());
        const auto requests = m_fx.backend.requests();
        auto upsert = std::find_if(requests.begin(), requests.end(), [](const auto& r) { return r.procedure() == "upsert_schedule"; });
        QVERIFY(upsert != requests.end());
        const dev::DevJson body = upsert->json();
        QCOMPARE(body["p_day_of_week"].dump(), std::string("3"));
        QCOMPARE(body["p_teacher_id"].dump(), std::string(R"("5c2e9f0a-0d6b-4e43-9a59-200000000003")"));
        QCOMPARE(body["p_subject_id"].dump(), std::string(R"("d2000000-0000-4000-8000-000000000003")"));
        QCOMPARE(body["p_class_id"].dump(), std::string(R"("c2000000-0000-4000-8000-000000000001")"));
        QVERIFY(std::any_of(requests.begin(), requests.end(), [](const auto& r) { return r.procedure() == "get_schedules_by_school"; }));
        TAVRIN_NO_QML_WARNINGS();
    }

    // A bin asks "Confirmer la suppression"; "Supprimer" deletes and tells so.
    void deleteDialog() {
        NoticeHost::instance().clear();
        QTRY_VERIFY(m_fx.shown(QStringLiteral("dayList_3")));
        QQuickItem* bin = m_fx.shown(QStringLiteral("dayList_3")) ? test::findShown(m_fx.shown(QStringLiteral("dayList_3")), QStringLiteral("deleteScheduleButton")) : nullptr;
        QVERIFY(bin);
        test::clickItem(bin);
        QQuickItem* confirm = nullptr;
        QTRY_VERIFY((confirm = m_fx.shown(QStringLiteral("confirmButton"))));
        QCOMPARE(confirm->property("text").toString(), QStringLiteral("Supprimer"));
        QCOMPARE(m_fx.shown(QStringLiteral("cancelButton"))->property("text").toString(), QStringLiteral("Annuler"));
        QTest::qWait(400);
        test::screenshot(m_fx.window, QStringLiteral("secretaire_emploi_du_temps_suppression"));
        m_fx.backend.clearRequests();
        test::clickItem(confirm);
        QTRY_COMPARE_WITH_TIMEOUT(notice(), QStringLiteral("Assignation supprimée"), 10000);
        QObject* dialog = m_fx.shown(QStringLiteral("classScheduleScreen"))->findChild<QObject*>(QStringLiteral("deleteScheduleConfirm"));
        QVERIFY(dialog);
        QTRY_VERIFY(!dialog->property("visible").toBool());  // its closing transition is over
        const auto requests = m_fx.backend.requests();
        QVERIFY(std::any_of(requests.begin(), requests.end(), [](const auto& r) { return r.procedure() == "delete_schedule"; }));
        QTRY_VERIFY(!model()->loading());
        TAVRIN_NO_QML_WARNINGS();
    }

    // The back arrow pops the screen.
    void backArrow() {
        test::clickItem(m_fx.shown(QStringLiteral("appBarBackButton")));
        QTRY_COMPARE(PageStack::instance().depth(), 0);
        QTRY_VERIFY(!m_fx.shown(QStringLiteral("classScheduleScreen")));
        TAVRIN_NO_QML_WARNINGS();
    }
};

QTEST_MAIN(TestClassScheduleView)
#include "tst_view_class_schedule_screen.moc"
