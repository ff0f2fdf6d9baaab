// The supervisor's home on the real display, signed in through the sign-in screen as the demo supervisor on a
// Monday: the two tabs in order, no banner, the tiles over the supervisor's own two classes in the wide and
// the narrow layout, and a tile that opens the sheet and records ("Action enregistrée" on the action screen).
#include "support/app_view_fixture.h"

#include <QPointer>

using namespace tavrin;

// The slots share one running application and one sign-in, and Qt Test calls them in the order
// they are declared. signInShowsTheHome has to come first, because the later slots start from the
// home page it leaves open, and narrowTiles comes last because it does not put the window's size
// back.
class TestSurveillantHomeView : public QObject {
    Q_OBJECT
    test::AppViewFixture m_fx;

    QQuickItem* shown(const QString& name) const { return m_fx.shown(name); }
    QQuickItem* clickable(const QString& text) const { return m_fx.clickable(text); }
    // Gives -1 while the grid is not shown, a value no comparison here expects, so a retrying
    // check simply tries again instead of reading through a null pointer.
    int tileColumns() const {
        QQuickItem* tiles = shown(QStringLiteral("surveillantTiles"));
        return tiles ? tiles->property("columns").toInt() : -1;
    }

private Q_SLOTS:
    void initTestCase() {
        // The clock is set before the application starts, so the pages are built for this Monday
        // and not for the day the test happens to run.
        Clock::instance().setFake(test::utc(2026, 3, 2, 9, 0));  // Monday, 10:00 in Kinshasa
        m_fx.startApp();
    }
    void cleanupTestCase() {
        // The application stops first, so nothing still running sees the time jump back to the
        // real date.
        m_fx.stop();
        Clock::instance().setReal();
    }

    void signInShowsTheHome() {
        m_fx.signIn(QStringLiteral("DEMO01"), QStringLiteral("SURV001"), QStringLiteral("Demo-Surv-1"));
        QTRY_COMPARE_WITH_TIMEOUT(Router::instance().location(), QStringLiteral("/surveillant/home"), 10000);
        QTRY_VERIFY(shown(QStringLiteral("surveillantShell")));
        QQuickItem* frame = shown(QStringLiteral("surveillantFrame"));
        QVERIFY(frame);
        bool sameIcons = false;
        QCOMPARE(test::itemLabels(frame, &sameIcons), (QStringList{"Action", "Profil"}));
        QVERIFY(sameIcons);
        QVERIFY(clickable(QStringLiteral("Action")) && clickable(QStringLiteral("Profil")));

        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("surveillantTiles")), 10000);
        QTRY_VERIFY(shown(QStringLiteral("disciplineTile_Absence"))->isEnabled());
        // These absence checks come after the waits for the tiles: on a page still loading they
        // would pass without proving anything.
        QVERIFY(!shown(QStringLiteral("disciplineRefusalBanner")));
        QVERIFY(!shown(QStringLiteral("sundayBanner")));
        QVERIFY(!shown(QStringLiteral("classesEmpty")));
        QCOMPARE(tileColumns(), 3);
        QTest::qWait(800);
        test::screenshot(m_fx.window, QStringLiteral("surveillant_action_1280"));
        TAVRIN_NO_QML_WARNINGS();
    }

    // "Convocation" over the supervisor's own classes: "1ère A" and "2ème B", not "3ème A".
    void tileRecordsAnAction() {
        // An older notice would satisfy the showing() check at the end before this action was
        // recorded.
        NoticeHost::instance().clear();
        test::clickItem(shown(QStringLiteral("disciplineTile_Convocation")));
        // Closing the sheet may destroy the item. QPointer then turns null, so the last check
        // accepts a sheet that is either gone or hidden.
        QPointer<QQuickItem> sheet;
        QTRY_VERIFY((sheet = shown(QStringLiteral("classButtons"))));  // the sheet's first step
        QTRY_VERIFY(clickable(QStringLiteral("2ème B")));
        // Checked once "2ème B" is there, so the class buttons have been filled in by then.
        QVERIFY(!clickable(QStringLiteral("3ème A")));
        m_fx.clickInside(clickable(QStringLiteral("1ère A")));
        QTRY_VERIFY_WITH_TIMEOUT(clickable(QStringLiteral("Tout sélectionner")), 10000);
        m_fx.clickInside(clickable(QStringLiteral("Tout sélectionner")));
        QTRY_VERIFY(shown(QStringLiteral("continueButton")) && shown(QStringLiteral("continueButton"))->isEnabled());
        QTest::qWait(300);
        test::screenshot(m_fx.window, QStringLiteral("surveillant_sheet_students"));
        m_fx.clickInside(shown(QStringLiteral("continueButton")));
        QTRY_COMPARE(shown(QStringLiteral("sheetTitle"))->property("text").toString(), QStringLiteral("Confirmation"));
        QTRY_VERIFY(shown(QStringLiteral("confirmButton")));
        m_fx.clickInside(shown(QStringLiteral("confirmButton")));
        QTRY_VERIFY_WITH_TIMEOUT(NoticeHost::instance().showing(), 10000);
        QCOMPARE(NoticeHost::instance().message(), QStringLiteral("Action enregistrée"));
        QTRY_VERIFY(!sheet || !sheet->isVisible());
        QTest::qWait(400);
        test::screenshot(m_fx.window, QStringLiteral("surveillant_action_recorded"));
        NoticeHost::instance().clear();
        TAVRIN_NO_QML_WARNINGS();
    }

    void narrowTiles() {
        m_fx.window->resize(600, 900);
        QTRY_VERIFY(shown(QStringLiteral("shellPager")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("surveillantTiles")), 10000);
        // The count goes from 3 to 2 only after the new width has been laid out, hence the retry.
        QTRY_COMPARE(tileColumns(), 2);
        QQuickItem* tile = shown(QStringLiteral("disciplineTile_Retard"));
        QVERIFY(tile);
        QCOMPARE(tile->width(), tile->height());
        QTest::qWait(800);
        test::screenshot(m_fx.window, QStringLiteral("surveillant_action_600"));
        TAVRIN_NO_QML_WARNINGS();
    }
};

QTEST_MAIN(TestSurveillantHomeView)
#include "tst_view_surveillant_home.moc"
