// The teacher's "Classe" tab on the real display, against the demo school of the local stand-in backend: the
// week under its day headings, and a lesson card that opens its class's students (count and numbered cards)
// until the sheet's close cross closes it.
#include "kit/notice_host.h"
#include "devbackend/local_backend.h"
#include "screens/professeur/professeur_classe_screen.h"
#include "support/app_view_fixture.h"

#include <QPointer>
#include <QQuickWindow>
#include <QTest>

using namespace tavrin;

namespace {

// The demo teacher (matricule PROF001 of the demo school "primaire").
const QString kTeacher = QStringLiteral(
    R"({"userId":"5c2e9f0a-0d6b-4e43-9a59-100000000002","role":"Professeur","schoolId":"5c2e9f0a-0d6b-4e43-9a59-000000000001","fullName":"Kabila Jean","schoolName":"Complexe Scolaire Démo","matricule":"PROF001"})");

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

    test::AppViewFixture m_fx;
    std::shared_ptr<test::SwitchLink> m_link = std::make_shared<test::SwitchLink>();

private Q_SLOTS:
    void initTestCase() {
        m_fx.startSignedIn(kTeacher, {.size = {1000, 760},
                                      .route = QStringLiteral("/professeur/home"),
                                      .link = m_link,
                                      .clock = test::utc(2026, 3, 2, 9, 0)});  // a Monday
    }
    void cleanupTestCase() { m_fx.stop(); }

    // The first tab shows the week: "Lundi" first with the demo teacher's three Monday lessons, in the
    // reply's order, each card with its subject; no band, no notice.
    void weekUnderItsDays() {
        QTRY_VERIFY_WITH_TIMEOUT(m_fx.shown(QStringLiteral("weekList")), 10000);
        QTRY_COMPARE(m_fx.texts(QStringLiteral("dayHeading")).value(0), QStringLiteral("Lundi"));
        QCOMPARE(m_fx.texts(QStringLiteral("dayHeading")).value(1), QStringLiteral("Mardi"));
        const QStringList names = m_fx.texts(QStringLiteral("weekLessonClassName"));
        QCOMPARE(names.mid(0, 3), (QStringList{QStringLiteral("2ème B"), QStringLiteral("3ème A"), QStringLiteral("1ère A")}));
        QCOMPARE(m_fx.texts(QStringLiteral("weekLessonSubject")).value(0), QStringLiteral("Cours: Sciences"));
        QVERIFY(!m_fx.shown(QStringLiteral("offlineBanner")));
        QVERIFY(!m_fx.shown(QStringLiteral("weekEmpty")));
        QVERIFY(!NoticeHost::instance().showing());
        QTest::qWait(400);
        test::screenshot(m_fx.window, QStringLiteral("professeur_classe_week"));
        TAVRIN_NO_QML_WARNINGS();
    }

    // A card opens its class's students: the class and its subject in the header, the count, numbered cards;
    // the cross closes the sheet.
    void studentsSheet() {
        QQuickItem* card = m_fx.shown(QStringLiteral("lessonCard"));
        QVERIFY(card);
        test::clickItem(card);
        QQuickItem* title = nullptr;
        QTRY_VERIFY((title = m_fx.shown(QStringLiteral("studentsSheetTitle"))) && title->isVisible());
        QCOMPARE(title->property("text").toString(), QStringLiteral("2ème B"));
        QQuickItem* subject = m_fx.shown(QStringLiteral("studentsSheetSubject"));
        QVERIFY(subject && subject->isVisible());
        QCOMPARE(subject->property("text").toString(), QStringLiteral("Cours: Sciences"));
        const int expected = demoStudentCount("c1000000-0000-4000-8000-000000000002");
        QVERIFY(expected > 0);
        QQuickItem* count = nullptr;
        QTRY_VERIFY((count = m_fx.shown(QStringLiteral("studentsCount"))) && count->isVisible());
        QCOMPARE(count->property("text").toString(), QString::number(expected) + QStringLiteral(" élève(s)"));
        // The list is laid out once the sheet has its height; under load that comes a few frames later.
        QQuickItem* list = nullptr;
        QTRY_VERIFY((list = m_fx.shown(QStringLiteral("classStudentList"))) && list->isVisible() && list->height() > 0);
        QTest::qWait(400);  // the sheet's slide ends
        test::screenshot(m_fx.window, QStringLiteral("professeur_classe_students"));
        QVERIFY(!NoticeHost::instance().showing());

        QPointer<QQuickItem> cross = m_fx.shown(QStringLiteral("studentsSheetClose"));
        QVERIFY(cross);
        test::clickItem(cross);
        QTRY_VERIFY(!m_fx.shown(QStringLiteral("studentsSheetTitle")));
        TAVRIN_NO_QML_WARNINGS();
    }
};

QTEST_MAIN(TestProfesseurClasseView)
#include "tst_view_professeur_classe.moc"
