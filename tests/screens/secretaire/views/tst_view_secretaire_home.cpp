// The secretary's home on the real display, against the demo scenario of the local stand-in backend: the tiles
// of the "primaire" and the "secondaire" demo school at two widths, the holiday screen (groups, the sheet,
// "Date invalide"), both convocation steps and "Déjà convoqué", each pushed from its tile. Screenshots are
// saved for a person to look at.
#include "core/days.h"
#include "kit/notice_host.h"
#include "routing/page_stack.h"
#include "screens/secretaire/secretaire_actions_screen.h"
#include "screens/secretaire/secretaire_convoquer_parent_screen.h"
#include "screens/secretaire/secretaire_jours_feries_screen.h"
#include "screens/shared/discipline_history_screen.h"
#include "support/app_view_fixture.h"

#include <QQuickWindow>
#include <QTest>

using namespace tavrin;

namespace {

const QString kPrimarySecretary = QStringLiteral(
    R"({"userId":"5c2e9f0a-0d6b-4e43-9a59-100000000005","role":"Secretaire_Prefet","schoolId":"5c2e9f0a-0d6b-4e43-9a59-000000000001","fullName":"Mwamba Claire","schoolName":"Complexe Scolaire Démo","matricule":"SEC001"})");
const QString kSecondarySecretary = QStringLiteral(
    R"({"userId":"5c2e9f0a-0d6b-4e43-9a59-200000000001","role":"Secretaire_Prefet","schoolId":"5c2e9f0a-0d6b-4e43-9a59-000000000002","fullName":"Kabeya Sarah","schoolName":"Institut Secondaire Démo","matricule":"SEC002"})");

}  // namespace

class TestSecretaireHomeView : public QObject {
    Q_OBJECT

    test::AppViewFixture m_fx;

    QStringList texts(const char* objectName) const { return m_fx.texts(QString::fromUtf8(objectName)); }
    void openAs(const QString& session) { m_fx.reopenSignedIn(session, QStringLiteral("/secretaire/home")); }
    // Clicks the item once it is shown whole inside the window and the page stack is still (a page, a sheet or a
    // dialog may still be sliding in).
    void click(const QString& text) {
        QQuickItem* item = nullptr;
        const auto ready = [&] {
            item = m_fx.clickable(text);
            if (!item || !m_fx.stackSettled()) return false;
            const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            return r.top() >= 0 && r.bottom() <= m_fx.window->height();
        };
        QTRY_VERIFY2_WITH_TIMEOUT(ready(), qPrintable(text), 10000);
        QTest::qWait(300);  // any opening animation has ended
        QVERIFY(ready());
        test::clickItem(item);
    }
    // Whether the popup of that object name is open.
    bool popupOpen(const char* name) const {
        for (QObject* p : m_fx.window->findChildren<QObject*>(QString::fromUtf8(name)))
            if (p->property("opened").toBool()) return true;
        return false;
    }
    template <typename T>
    T* stateOf(const char* pageName) {
        QQuickItem* page = m_fx.shown(QString::fromUtf8(pageName));
        return page ? page->findChild<T*>() : nullptr;
    }

private Q_SLOTS:
    void initTestCase() {
        // Wednesday 4 March 2026, 09:00 UTC: a weekday in Kinshasa.
        m_fx.startBackend({.clock = test::utc(2026, 3, 4, 9, 0)});
    }
    void cleanupTestCase() { m_fx.stop(); }

    // Each demo school's secretary sees its own tiles, wide (rail) and narrow (bottom bar).
    void tiles_data() {
        QTest::addColumn<bool>("secondary");
        QTest::addColumn<int>("width");
        QTest::newRow("primaire 1280") << false << 1280;
        QTest::newRow("primaire 600") << false << 600;
        QTest::newRow("secondaire 1280") << true << 1280;
        QTest::newRow("secondaire 600") << true << 600;
    }
    void tiles() {
        QFETCH(bool, secondary);
        QFETCH(int, width);
        openAs(secondary ? kSecondarySecretary : kPrimarySecretary);
        m_fx.window->resize(width, 800);
        QTRY_VERIFY(m_fx.shown(QStringLiteral("secretaireActionsScreen")));
        QStringList expected = {"Convoquer un parent", "Attribuer classes aux professeurs", "Emploi du temps",
                                "Mettre les bulletins en ligne", "Historique disciplinaire", "Activités pédagogiques",
                                "Jours fériés et vacances", "Finances"};
        if (!secondary) expected.removeAll(QStringLiteral("Emploi du temps"));
        QTRY_COMPARE_WITH_TIMEOUT(texts("tile"), expected, 10000);
        for (const char* label : {"Actions", "Classes", "Messages", "Profil"})
            QVERIFY2(m_fx.clickable(QString::fromUtf8(label)), label);
        QTest::qWait(300);
        test::screenshot(m_fx.window, QStringLiteral("secretaire-tiles-%1-%2").arg(secondary ? "secondaire" : "primaire").arg(width));
        TAVRIN_NO_QML_WARNINGS();
    }

    // The holiday screen from its tile: periods, groups, the sheet, and a day outside every vacation.
    void holidays() {
        openAs(kPrimarySecretary);
        m_fx.window->resize(1280, 900);
        click(QStringLiteral("Jours fériés et vacances"));
        QTRY_VERIFY(m_fx.shown(QStringLiteral("joursFeriesVacancesScreen")));
        QTRY_COMPARE_WITH_TIMEOUT(texts("groupName"), (QStringList{"1ère A", "2ème B", "3ème A"}), 10000);
        QCOMPARE(texts("periodName"), (QStringList{"Congé de mi-trimestre", "Journée des héros nationaux"}));
        QVERIFY(texts("holidayChipText").contains(QStringLiteral("Hors vacances")));
        QTest::qWait(300);
        test::screenshot(m_fx.window, QStringLiteral("secretaire-holidays"));

        auto* screen = stateOf<secretaire::JoursFeriesVacancesScreenState>("joursFeriesVacancesScreen");
        QVERIFY(screen);
        click(QStringLiteral("Ajouter"));
        QTRY_VERIFY(m_fx.shown(QStringLiteral("saveVacationButton")));
        screen->setChosenClassIndex(1);
        screen->setVacationLabel(QStringLiteral("Rattrapage Sciences"));
        click(QStringLiteral("Choisir une date"));
        QTRY_VERIFY(screen->datePicker()->isPending());
        // Today is never inside the demo's vacation (it starts in a week).
        screen->datePicker()->calendar()->setSelectedDay(days::localToday());
        click(QStringLiteral("OK"));
        QTRY_VERIFY(screen->hasChosenDay());
        QTest::qWait(400);
        test::screenshot(m_fx.window, QStringLiteral("secretaire-vacation-sheet"));
        screen->addVacationSession();  // "Enregistrer"
        QTRY_VERIFY_WITH_TIMEOUT(popupOpen("dateInvalidDialog"), 10000);
        QVERIFY(!screen->sheetOpen());
        QTest::qWait(400);
        test::screenshot(m_fx.window, QStringLiteral("secretaire-date-invalide"));
        click(QStringLiteral("Compris"));
        QTRY_VERIFY(!popupOpen("dateInvalidDialog"));
        PageStack::instance().pop();
        TAVRIN_NO_QML_WARNINGS();
    }

    // The shared discipline history from its tile, at 1280 and 600 wide: the demo's actions of the stand-in's
    // day, the type chips, and the secretary's delete controls.
    void disciplineHistory_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("1280") << 1280;
        QTest::newRow("600") << 600;
    }
    void disciplineHistory() {
        QFETCH(int, width);
        openAs(kPrimarySecretary);
        m_fx.window->resize(width, 800);
        click(QStringLiteral("Historique disciplinaire"));
        QTRY_VERIFY(m_fx.shown(QStringLiteral("disciplineHistoryScreen")));
        auto* history = stateOf<DisciplineHistoryScreenState>("disciplineHistoryScreen");
        QVERIFY(history);
        QTRY_VERIFY_WITH_TIMEOUT(!history->loading(), 30000);
        const QDate standInToday = QDate::currentDate();  // the demo's days are the stand-in's
        history->selectDay(standInToday, standInToday);
        QTRY_COMPARE(history->logs()->count(), 4);
        QTRY_VERIFY(history->logs()->value(0, "deletable").toBool());
        click(QStringLiteral("Renvoi"));
        QTRY_COMPARE(history->logs()->count(), 1);
        QCOMPARE(history->selectedType(), QStringLiteral("Renvoi"));
        QTest::qWait(300);
        test::screenshot(m_fx.window, QStringLiteral("secretaire-historique-%1").arg(width));
        PageStack::instance().pop();
        QTRY_COMPARE(PageStack::instance().depth(), 0);
        TAVRIN_NO_QML_WARNINGS();
    }

    // The upload screen from its tile: its own title bar, every class, no photograph button.
    void upload() {
        openAs(kPrimarySecretary);
        m_fx.window->resize(1280, 800);
        click(QStringLiteral("Mettre les bulletins en ligne"));
        QTRY_VERIFY(m_fx.shown(QStringLiteral("secretaireBulletinsScreen")));
        QTRY_VERIFY_WITH_TIMEOUT(m_fx.shown(QStringLiteral("reportCardUploadPane")) &&
                                     !m_fx.shown(QStringLiteral("uploadClassesSpinner")), 10000);
        QVERIFY(!m_fx.clickable(QStringLiteral("Prendre une photo")));
        QTest::qWait(300);
        test::screenshot(m_fx.window, QStringLiteral("secretaire-bulletins"));
        PageStack::instance().pop();
        TAVRIN_NO_QML_WARNINGS();
    }

    // Both convocation steps; the demo's already convoked student opens "Déjà convoqué".
    void convocation() {
        openAs(kPrimarySecretary);
        m_fx.window->resize(1280, 800);
        click(QStringLiteral("Convoquer un parent"));
        QTRY_VERIFY(m_fx.shown(QStringLiteral("convoquerParentScreen")));
        QTRY_VERIFY_WITH_TIMEOUT(m_fx.clickable(QStringLiteral("1ère A")), 10000);
        QTest::qWait(300);
        test::screenshot(m_fx.window, QStringLiteral("secretaire-convocation-classes"));
        click(QStringLiteral("1ère A"));
        auto* screen = stateOf<secretaire::ConvoquerParentScreenState>("convoquerParentScreen");
        QVERIFY(screen);
        QTRY_VERIFY_WITH_TIMEOUT(screen->step() == 2 && !screen->loading(), 10000);
        QCOMPARE(screen->title(), QStringLiteral("Élèves - 1ère A"));
        QTest::qWait(300);
        test::screenshot(m_fx.window, QStringLiteral("secretaire-convocation-students"));
        screen->chooseStudent(1);  // Bisimwa Nsimba, already convoked today in the demo
        QTRY_VERIFY(popupOpen("convocationConfirm"));
        QTest::qWait(300);
        screen->confirmQuestion()->answer(true);  // "Confirmer"
        QTRY_VERIFY_WITH_TIMEOUT(popupOpen("alreadyConvokedDialog"), 10000);
        QTest::qWait(300);
        test::screenshot(m_fx.window, QStringLiteral("secretaire-deja-convoque"));
        click(QStringLiteral("Compris"));
        QTRY_VERIFY(!screen->loading());
        QCOMPARE(screen->step(), 2);
        QTRY_VERIFY(!popupOpen("alreadyConvokedDialog"));
        QTest::qWait(400);
        // The back arrow of step 2 returns to the classes.
        QQuickItem* back = m_fx.shown(QStringLiteral("stepBackButton"));
        QVERIFY(back);
        QMetaObject::invokeMethod(back, "clicked");
        QTRY_COMPARE(screen->step(), 1);
        QVERIFY(m_fx.shown(QStringLiteral("convoquerParentScreen")));
        PageStack::instance().pop();
        TAVRIN_NO_QML_WARNINGS();
    }
};

QTEST_MAIN(TestSecretaireHomeView)
#include "tst_view_secretaire_home.moc"
