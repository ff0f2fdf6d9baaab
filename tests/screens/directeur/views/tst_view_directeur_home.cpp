// The director of discipline's home on the real display, signed in through the sign-in screen as the demo
// director: the four tabs in order, the tile grid's wide and narrow layouts, a tile that opens the sheet
// and records ("Action enregistrée" on the action screen), and the assignment screen turning a class on.
#include "support/app_view_fixture.h"

#include <QPointer>

#include "screens/shared/discipline_history_screen.h"

using namespace tavrin;

class TestDirecteurHomeView : public QObject {
    Q_OBJECT
    test::AppViewFixture m_fx;

    QQuickItem* shown(const QString& name) const { return m_fx.shown(name); }
    QQuickItem* clickable(const QString& text) const { return m_fx.clickable(text); }
    int tileColumns() const {
        QQuickItem* tiles = shown(QStringLiteral("directeurTiles"));
        return tiles ? tiles->property("columns").toInt() : -1;
    }

private Q_SLOTS:
    void initTestCase() {
        Clock::instance().setFake(test::utc(2026, 3, 8, 9, 0));  // a Sunday: nothing changes for the director
        m_fx.startApp();
    }
    void cleanupTestCase() {
        m_fx.stop();
        Clock::instance().setReal();
    }

    // Signed in as DIR001: the director's home with "Action", "Classes", "Messages", "Profil", each with one
    // icon whatever its state; the action tab first, its tiles in three columns at 1280 wide.
    void signInShowsTheHome() {
        m_fx.signIn(QStringLiteral("DEMO01"), QStringLiteral("DIR001"), QStringLiteral("Demo-Dir-1"));
        QTRY_COMPARE_WITH_TIMEOUT(Router::instance().location(), QStringLiteral("/directeur/home"), 10000);
        QTRY_VERIFY(shown(QStringLiteral("directeurShell")));
        QQuickItem* frame = shown(QStringLiteral("directeurFrame"));
        QVERIFY(frame);
        bool sameIcons = false;
        QCOMPARE(test::itemLabels(frame, &sameIcons), (QStringList{"Action", "Classes", "Messages", "Profil"}));
        QVERIFY(sameIcons);
        for (const char* label : {"Action", "Classes", "Messages", "Profil"})
            QVERIFY2(clickable(QString::fromUtf8(label)), label);

        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("directeurTiles")), 10000);
        QCOMPARE(tileColumns(), 3);
        for (const char* label : {"Absence", "Retard", "Convocation", "Renvoi", "Exclusion"}) {
            QQuickItem* tile = shown(QStringLiteral("disciplineTile_") + QString::fromUtf8(label));
            QVERIFY2(tile && tile->isEnabled(), label);
            QCOMPARE(tile->width() / tile->height(), 1.3);
        }
        for (const char* button : {"historyButton", "reportButton", "assignmentButton"})
            QVERIFY2(shown(QString::fromUtf8(button)), button);
        QVERIFY(!shown(QStringLiteral("sundayBanner")));
        QTest::qWait(800);
        test::screenshot(m_fx.window, QStringLiteral("directeur_action_1280"));
        test::scrollIntoView(shown(QStringLiteral("assignmentButton")));
        QTest::qWait(300);
        test::screenshot(m_fx.window, QStringLiteral("directeur_action_1280_buttons"));
        test::scrollIntoView(shown(QStringLiteral("disciplineTile_Absence")));
        TAVRIN_NO_QML_WARNINGS();
    }

    // "Retard" opens the director's sheet over every class of the school; recording for one student of
    // "1ère A" closes it and shows "Action enregistrée" on the action screen.
    void tileRecordsAnAction() {
        NoticeHost::instance().clear();
        test::clickItem(shown(QStringLiteral("disciplineTile_Retard")));
        QPointer<QQuickItem> sheet;
        QTRY_VERIFY((sheet = shown(QStringLiteral("classButtons"))));  // the sheet's first step
        QTRY_VERIFY(clickable(QStringLiteral("3ème A")));  // the school's three classes
        QVERIFY(clickable(QStringLiteral("2ème B")));
        m_fx.clickInside(clickable(QStringLiteral("1ère A")));
        QTRY_VERIFY_WITH_TIMEOUT(clickable(QStringLiteral("Tout sélectionner")), 10000);
        m_fx.clickInside(clickable(QStringLiteral("Tout sélectionner")));
        QTRY_VERIFY(shown(QStringLiteral("continueButton")) && shown(QStringLiteral("continueButton"))->isEnabled());
        m_fx.clickInside(shown(QStringLiteral("continueButton")));
        QTRY_COMPARE(shown(QStringLiteral("sheetTitle"))->property("text").toString(), QStringLiteral("Confirmation"));
        QTest::qWait(300);
        test::screenshot(m_fx.window, QStringLiteral("directeur_sheet_confirmation"));
        QTRY_VERIFY(shown(QStringLiteral("confirmButton")));
        m_fx.clickInside(shown(QStringLiteral("confirmButton")));
        QTRY_VERIFY_WITH_TIMEOUT(NoticeHost::instance().showing(), 10000);
        QCOMPARE(NoticeHost::instance().message(), QStringLiteral("Action enregistrée"));
        QCOMPARE(NoticeHost::instance().background(), QColor(0xFF065F46));
        QTRY_VERIFY(!sheet || !sheet->isVisible());
        QTRY_VERIFY(shown(QStringLiteral("noticeBar")));
        QTest::qWait(400);
        test::screenshot(m_fx.window, QStringLiteral("directeur_action_recorded"));
        const auto requests = m_fx.backend.requests();
        QVERIFY(std::any_of(requests.begin(), requests.end(), [](const dev::RecordedRequest& r) {
            return r.procedure() == "bulk_insert_discipline_actions" &&
                   r.json().value("p_type_action", "") == std::string("Retard");
        }));
        NoticeHost::instance().clear();
        TAVRIN_NO_QML_WARNINGS();
    }

    // At 600 wide the grid (inside the page's margins) is narrower than 600: two square columns.
    void narrowTiles() {
        m_fx.window->resize(600, 900);
        QTRY_VERIFY(shown(QStringLiteral("shellPager")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("directeurTiles")), 10000);
        QTRY_COMPARE(tileColumns(), 2);
        QQuickItem* tile = shown(QStringLiteral("disciplineTile_Absence"));
        QVERIFY(tile);
        QCOMPARE(tile->width(), tile->height());
        QTest::qWait(800);
        test::screenshot(m_fx.window, QStringLiteral("directeur_action_600"));
        TAVRIN_NO_QML_WARNINGS();
    }

    // "Attribution des classes" pushes the assignment screen; choosing the demo supervisor shows their two
    // classes on; turning "3ème A" on sends the change and the switch moves; the back arrow returns to the
    // same tab of the shell.
    void assignmentTurnsAClassOn() {
        m_fx.window->resize(1280, 720);
        QTRY_VERIFY(!shown(QStringLiteral("shellPager")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("assignmentButton")), 10000);
        test::scrollIntoView(shown(QStringLiteral("assignmentButton")));
        QTest::qWait(100);
        m_fx.clickInside(shown(QStringLiteral("assignmentButton")));
        QTRY_VERIFY(shown(QStringLiteral("assignSupervisorsScreen")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("choosePrompt")), 10000);
        QTest::qWait(400);
        test::screenshot(m_fx.window, QStringLiteral("assign_supervisors_prompt"));
        QTRY_VERIFY(clickable(QStringLiteral("Ilunga Pierre")));
        m_fx.clickInside(clickable(QStringLiteral("Ilunga Pierre")));
        QQuickItem* third = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((third = shown(QStringLiteral("classSwitch_2"))), 10000);
        QTRY_VERIFY(shown(QStringLiteral("classSwitch_0"))->property("checked").toBool());
        QVERIFY(shown(QStringLiteral("classSwitch_1"))->property("checked").toBool());
        QVERIFY(!third->property("checked").toBool());

        m_fx.backend.clearRequests();
        m_fx.clickInside(third);
        QTRY_VERIFY_WITH_TIMEOUT(third->property("checked").toBool(), 10000);
        QTRY_VERIFY(third->isEnabled());
        const auto requests = m_fx.backend.requests();
        QCOMPARE(int(requests.size()), 2);
        QCOMPARE(requests[1].procedure(), std::string("insert_supervisor_class"));
        QCOMPARE(requests[1].json().value("p_class_id", ""), std::string("c1000000-0000-4000-8000-000000000003"));
        QCOMPARE(requests[1].json().value("p_supervisor_id", ""), std::string("5c2e9f0a-0d6b-4e43-9a59-100000000003"));
        QTest::qWait(400);
        test::screenshot(m_fx.window, QStringLiteral("assign_supervisors_1280"));
        m_fx.window->resize(600, 900);
        QTest::qWait(600);
        test::screenshot(m_fx.window, QStringLiteral("assign_supervisors_600"));
        m_fx.window->resize(1280, 720);

        test::clickItem(test::findShown(shown(QStringLiteral("assignSupervisorsScreen")), QStringLiteral("appBarBackButton")));
        QTRY_COMPARE(PageStack::instance().depth(), 0);
        QTRY_VERIFY(shown(QStringLiteral("directeurShell")));
        QCOMPARE(shown(QStringLiteral("directeurFrame"))->property("currentIndex").toInt(), 0);
        TAVRIN_NO_QML_WARNINGS();
    }

    // The history button pushes the shared discipline history over the home (the demo's actions on the
    // stand-in's day, at 1280 and 600 wide); the report button pushes the report page.
    void historyAndReportButtons() {
        NoticeHost::instance().clear();
        QTRY_VERIFY(!shown(QStringLiteral("shellPager")));  // the wide layout, settled after the last resize
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("historyButton")), 10000);
        test::scrollIntoView(shown(QStringLiteral("historyButton")));
        m_fx.clickShown(QStringLiteral("historyButton"));
        QTRY_COMPARE(PageStack::instance().depth(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("disciplineHistoryScreen")), 10000);
        auto* history = shown(QStringLiteral("disciplineHistoryScreen"))->findChild<DisciplineHistoryScreenState*>();
        QVERIFY(history);
        QTRY_VERIFY_WITH_TIMEOUT(!history->loading(), 30000);
        const QDate standInToday = QDate::currentDate();  // the demo's days are the stand-in's
        history->selectDay(standInToday, standInToday);
        QTRY_COMPARE(history->logs()->count(), 4);
        QTRY_VERIFY(history->logs()->value(0, "deletable").toBool());  // the director may delete
        QTest::qWait(600);
        test::screenshot(m_fx.window, QStringLiteral("directeur_history_1280"));
        m_fx.window->resize(600, 900);
        QTest::qWait(600);
        QVERIFY(shown(QStringLiteral("historyCalendar")));
        QVERIFY(shown(QStringLiteral("typeChip_Exclusion")));
        test::screenshot(m_fx.window, QStringLiteral("directeur_history_600"));
        // Popped at this width: the home underneath keeps its layout, so no item found below is rebuilt.
        QVERIFY(PageStack::instance().pop());
        QTRY_COMPARE(PageStack::instance().depth(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("reportButton")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_fx.stackSettled(), 10000);
        QTest::qWait(1000);  // the pop's transition over
        test::scrollIntoView(shown(QStringLiteral("reportButton")));
        m_fx.clickShown(QStringLiteral("reportButton"));
        QTRY_COMPARE(PageStack::instance().depth(), 1);
        QTest::qWait(400);
        QVERIFY(PageStack::instance().pop());
        QTRY_COMPARE(PageStack::instance().depth(), 0);
        TAVRIN_NO_QML_WARNINGS();
    }
};

QTEST_MAIN(TestDirecteurHomeView)
#include "tst_view_directeur_home.moc"
