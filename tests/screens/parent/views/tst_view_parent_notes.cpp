// The parent's "Notes" tab on the real display, against the demo school of the local stand-in backend: the
// pending card first, a pdf card with its two buttons, a png card with its image loaded from the stand-in's
// storage, and a jpg card whose address the app refuses (the broken-image box); "Voir" hands the card's
// address to the desktop.
#include "kit/notice_host.h"
#include "devbackend/local_backend.h"
#include "support/app_view_fixture.h"
#include "support/desktop_double.h"
#include "support/messaging_double.h"

#include <QQuickWindow>
#include <QTest>

using namespace tavrin;

namespace {

// The demo parent (matricule PAR001 of the demo school).
const QString kParent = QStringLiteral(
    R"({"userId":"5c2e9f0a-0d6b-4e43-9a59-100000000001","role":"Parent","schoolId":"5c2e9f0a-0d6b-4e43-9a59-000000000001","fullName":"Mukendi Grace","schoolName":"Complexe Scolaire Démo","matricule":"PAR001"})");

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

    test::AppViewFixture m_fx;

private Q_SLOTS:
    void initTestCase() {
        PushMessaging::setForTesting(std::make_shared<test::MessagingDouble>());
        m_fx.startSignedIn(kParent, {.size = {1100, 1000},
                                     .route = QStringLiteral("/parent/home"),
                                     .scenario = scenario(),
                                     .configuredBackend = true});
    }
    void cleanupTestCase() { m_fx.stop(); }

    void cards() {
        QTRY_VERIFY_WITH_TIMEOUT(m_fx.shown(QStringLiteral("parentFrame")), 10000);
        QVERIFY(QMetaObject::invokeMethod(m_fx.shown(QStringLiteral("parentFrame")), "tap", Q_ARG(int, 2)));
        QTRY_VERIFY_WITH_TIMEOUT(m_fx.shown(QStringLiteral("parentNotesScreen")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_fx.shown(QStringLiteral("notesList")), 10000);
        QTRY_COMPARE(m_fx.every(QStringLiteral("pendingCard")).size(), 1);
        QTRY_COMPARE(m_fx.every(QStringLiteral("reportCard")).size(), 3);
        QCOMPARE(m_fx.every(QStringLiteral("viewButton")).size(), 1);
        QCOMPARE(m_fx.every(QStringLiteral("downloadButton")).size(), 1);
        QCOMPARE(m_fx.every(QStringLiteral("downloadImageButton")).size(), 2);
        // The png from the stand-in's storage loads; the refused jpg address shows the broken box.
        QTRY_COMPARE_WITH_TIMEOUT(m_fx.every(QStringLiteral("bulletinImage")).size(), 1, 10000);
        QCOMPARE(m_fx.every(QStringLiteral("brokenImageBox")).size(), 1);
        QVERIFY(!m_fx.shown(QStringLiteral("noBulletinsCard")));
        QVERIFY(!NoticeHost::instance().showing());
        QTest::qWait(500);
        test::screenshot(m_fx.window, QStringLiteral("parent_notes_cards"));
        TAVRIN_NO_QML_WARNINGS();
    }

    void viewHandsTheAddressToTheDesktop() {
        test::RecordingDesktopScope desktop;
        test::clickItem(m_fx.shown(QStringLiteral("viewButton")));
        QTRY_COMPARE_WITH_TIMEOUT(desktop->opened.size(), 1, 10000);
        QCOMPARE(desktop->opened.first().path(), QStringLiteral("/storage/v1/object/sign/bulletins/rc-p1-002.pdf"));
        QVERIFY(!NoticeHost::instance().showing());
        TAVRIN_NO_QML_WARNINGS();
    }
};

QTEST_MAIN(TestParentNotesView)
#include "tst_view_parent_notes.moc"
