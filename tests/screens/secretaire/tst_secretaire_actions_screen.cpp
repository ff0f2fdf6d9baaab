// The secretariat's management tiles against the stand-in backend: the school type read straight from the
// table "schools" (no context step), every value and failure, the tiles and what a tap opens.
#include "routing/page_stack.h"
#include "screens/secretaire/secretaire_actions_screen.h"

#include "secretaire_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace tavrin;
using tavrin::dev::DevJson;
using tavrin::secretaire::ActionsScreenState;
using Tile = ActionsScreenState::Tile;

namespace {

// Read from the model in display order, so a comparison with this list checks the order of the
// tiles as well as their presence.
QStringList titles(ActionsScreenState& s) {
    QStringList out;
    for (int i = 0; i < s.tiles()->count(); ++i) out << s.tiles()->value(i, "title").toString();
    return out;
}

// All eight tiles in the order they must appear. openTile() finds a tile by these texts, so its
// rows must use exactly the same wording.
const QStringList kAllTiles = {"Convoquer un parent", "Attribuer classes aux professeurs", "Emploi du temps",
                               "Mettre les bulletins en ligne", "Historique disciplinaire", "Activités pédagogiques",
                               "Jours fériés et vacances", "Finances"};

// The timetable is the one tile that depends on the school type; the seven others keep their
// order.
QStringList withoutTimetable() {
    QStringList l = kAllTiles;
    l.removeAll(QStringLiteral("Emploi du temps"));
    return l;
}

}  // namespace

// QObject has to be the first base, as moc requires. The second base, the fixture, supplies the
// backend, the reset before each case, the list of recorded exchanges and the notices collected so
// far.
class TestSecretaireActionsScreen : public QObject, test::SecretariatFixture {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(startBackend());
        // The clock stays fixed for the whole run and is put back in cleanupTestCase().
        Clock::instance().setFake(test::utc(2026, 3, 5, 9, 0));
    }
    void cleanupTestCase() {
        stopWatching();
        Clock::instance().setReal();
    }

    // Every answer of the table gives the tiles and the type handed on, and never a notice.
    void schoolType_data() {
        QTest::addColumn<QString>("role");        // null: no session stored
        QTest::addColumn<QString>("schools");     // the table "schools" as an ENTRY or rows
        QTest::addColumn<QString>("type");        // the type kept
        QTest::addColumn<bool>("timetable");
        QTest::addColumn<bool>("asked");          // the table was read
        // The row of s2 is there to prove the filter by school: if it were ignored, two rows would
        // come back, and "primaire" would turn into the default "secondaire", as in the row "two
        // rows".
        const QString s1 = QStringLiteral(R"([{"id":"s1","school_type":"%1"},{"id":"s2","school_type":"secondaire"}])");
        QTest::newRow("primaire") << test::kSecretary << s1.arg("primaire") << "primaire" << false << true;
        QTest::newRow("maternelle") << test::kSecretary << s1.arg("maternelle") << "maternelle" << false << true;
        QTest::newRow("secondaire") << test::kSecretary << s1.arg("secondaire") << "secondaire" << true << true;
        // The comparison is case-sensitive: "Secondaire" is kept as written, is not taken for
        // "secondaire", and hides the timetable. The same goes for an unknown text.
        QTest::newRow("capital S") << test::kSecretary << s1.arg("Secondaire") << "Secondaire" << false << true;
        QTest::newRow("unknown text") << test::kSecretary << s1.arg("lycée technique") << "lycée technique" << false << true;
        // From here on the answer holds no usable text, and each such case falls back to
        // "secondaire" with all the tiles, without a notice.
        QTest::newRow("null type") << test::kSecretary << R"([{"id":"s1","school_type":null}])" << "secondaire" << true << true;
        QTest::newRow("no row") << test::kSecretary << R"([{"id":"s9","school_type":"primaire"}])" << "secondaire" << true << true;
        QTest::newRow("number") << test::kSecretary << R"([{"id":"s1","school_type":3}])" << "secondaire" << true << true;
        QTest::newRow("list value") << test::kSecretary << R"([{"id":"s1","school_type":["primaire"]}])" << "secondaire" << true << true;
        // Two rows for one school are ambiguous and neither is taken. This is why the read asks
        // for up to two rows: with a limit of one the second would go unnoticed.
        QTest::newRow("two rows") << test::kSecretary
                                  << R"([{"id":"s1","school_type":"primaire"},{"id":"s1","school_type":"maternelle"}])"
                                  << "secondaire" << true << true;
        QTest::newRow("backend error") << test::kSecretary
                                       << R"({"status":401,"error":{"code":"42501","message":"permission denied"}})"
                                       << "secondaire" << true << true;
        QTest::newRow("html page") << test::kSecretary << R"({"status":502,"raw":"<html>bad gateway</html>","content_type":"text/html"})"
                                   << "secondaire" << true << true;
        // An object where a list of rows is expected is treated like a failure, even though it
        // carries a valid type.
        QTest::newRow("not a list") << test::kSecretary << R"({"body":{"school_type":"primaire"}})" << "secondaire" << true << true;
        // Without a session there is no school to ask about, so no request is made and the
        // "primaire" in the table has no effect.
        QTest::newRow("no session") << QString() << s1.arg("primaire") << "secondaire" << true << false;
    }
    void schoolType() {
        QFETCH(QString, role);
        QFETCH(QString, schools);
        QFETCH(QString, type);
        QFETCH(bool, timetable);
        QFETCH(bool, asked);
        // A null role stores no session; the last argument becomes the answer of the table
        // "schools".
        resetWith(role, DevJson::object(), DevJson::parse(schools.toStdString()));
        ActionsScreenState screen;
        // The screen is in its loading state from its construction, before start() is called.
        QVERIFY(screen.loading());
        QCOMPARE(titles(screen), kAllTiles);  // "secondaire" until the table answers
        screen.start();
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 10000);
        QCOMPARE(screen.schoolType(), type);
        QCOMPARE(titles(screen), timetable ? kAllTiles : withoutTimetable());
        // The read goes straight to the table: no context step, the session's school, two rows asked for.
        QCOMPARE(exchanges(), asked ? QStringList{"GET /rest/v1/schools?select=school_type&id=eq.s1&limit=2"} : QStringList{});
        // The assignments screen is given the type as it stands; no other screen takes anything.
        QCOMPARE(ActionsScreenState::propertiesOf(Tile::Attribution, screen.schoolType()),
                 (QVariantMap{{QStringLiteral("schoolType"), type}}));
        QVERIFY(ActionsScreenState::propertiesOf(Tile::Holidays, screen.schoolType()).isEmpty());
        // None of the cases may tell the user anything, not even the backend errors.
        QCOMPARE(drainNotices(), QStringList());
    }

    // No network: the progress gives way to all eight tiles, silently.
    void noNetwork() {
        // The table is left out, since the read is not meant to reach this backend.
        resetWith(test::kSecretary, DevJson::object());
        // The client is pointed away from the backend, so the read fails at the connection and not
        // with an error reply.
        BackendClient::instance().initialize(QStringLiteral("http://127.0.0.1:9"), QStringLiteral("public-key"));
        ActionsScreenState screen;
        screen.start();
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 20000);
        // Put back ahead of the comparisons: they leave the function when they fail, and the tests
        // that follow need the backend's address again.
        BackendClient::instance().initialize(QString::fromStdString(m_backend.baseUrl()), QStringLiteral("public-key"));
        QCOMPARE(titles(screen), kAllTiles);
        QCOMPARE(drainNotices(), QStringList());
    }

    // A screen closed before the reply changes nothing and does not crash.
    void closedDuringTheRead() {
        resetWith(test::kSecretary, DevJson::object(),
                  DevJson::parse(R"({"body":[{"school_type":"primaire"}],"delay_ms":300})"));
        auto screen = std::make_unique<ActionsScreenState>();
        screen->start();
        // The screen is destroyed only once the backend has recorded the request, so the reply
        // really is under way.
        QTRY_COMPARE(int(m_backend.requests().size()), 1);
        screen.reset();
        // Outlasts the 300 ms delay of the reply, which then finds its screen gone.
        QTest::qWait(500);
        QCOMPARE(drainNotices(), QStringList());
    }

    // A tile whose screen is in the app is pushed; the others show their notice in the primary blue.
    void openTile_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("page");  // empty: the notice
        QTest::newRow("convocation") << "Convoquer un parent" << "screens/secretaire/SecretaireConvoquerParentScreen.qml";
        QTest::newRow("bulletins") << "Mettre les bulletins en ligne" << "screens/secretaire/SecretaireBulletinsScreen.qml";
        QTest::newRow("holidays") << "Jours fériés et vacances" << "screens/secretaire/SecretaireJoursFeriesVacancesScreen.qml";
        QTest::newRow("assignments") << "Attribuer classes aux professeurs" << "screens/secretaire/SecretaireAttributionScreen.qml";
        QTest::newRow("timetable") << "Emploi du temps" << "screens/secretaire/SecretaireClassScheduleScreen.qml";
        QTest::newRow("activities") << "Activités pédagogiques" << "screens/secretaire/SecretaireActivitesScreen.qml";
        QTest::newRow("finances") << "Finances" << "screens/caissier/suivi/CaissierSuiviScreen.qml";
        QTest::newRow("discipline history") << "Historique disciplinaire" << "screens/shared/DisciplineHistoryScreen.qml";
    }
    void openTile() {
        QFETCH(QString, title);
        QFETCH(QString, page);
        // "secondaire" keeps the timetable among the tiles, so that every row of the table finds
        // its title.
        resetWith(test::kSecretary, DevJson::object(), DevJson::parse(R"([{"id":"s1","school_type":"secondaire"}])"));
        ActionsScreenState screen;
        screen.start();
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 10000);
        // The tap takes a position, which depends on the tiles shown, so it is looked up by title
        // after the load; -1 would mean that the tile is missing.
        const int index = titles(screen).indexOf(title);
        QVERIFY(index >= 0);
        // The page stack is told that its host is shown only around the tap, and this is undone
        // before the first check, so a failure can't carry it over to the next row.
        PageStack::instance().setHostShown(true);
        // Connected before the tap, since the page to open is only seen as the argument of this
        // signal.
        QSignalSpy pushes(&PageStack::instance(), &PageStack::pushRequested);
        const bool pushed = screen.openTile(index);
        PageStack::instance().setHostShown(false);
        QCOMPARE(pushed, !page.isEmpty());
        if (page.isEmpty()) {
            QCOMPARE(pushes.count(), 0);
            QCOMPARE(drainNotices(), QStringList{QStringLiteral("« ") + title +
                                                 QStringLiteral(" » : cet écran n'est pas encore disponible.|#ff1e3a8a")});
        } else {
            QCOMPARE(pushes.count(), 1);
            // The address must be the one the page stack itself builds for the page, so the test
            // does not depend on where the pages are stored.
            QCOMPARE(pushes.at(0).at(0).toUrl(), PageStack::modulePage(page));
            QCOMPARE(drainNotices(), QStringList());
        }
        // Positions just outside the list, -1 and the number of tiles, open nothing and return
        // false; with eight tiles the second is 8, as the last valid one is 7.
        QVERIFY(!screen.openTile(-1));
        QVERIFY(!screen.openTile(screen.tiles()->count()));
    }
};

QTEST_MAIN(TestSecretaireActionsScreen)
#include "tst_secretaire_actions_screen.moc"
