// The director of discipline's action screen model against the local stand-in backend over HTTP: every class
// of the school, the tiles always open the sheet (Sunday or not), the failure texts, an unusable session that
// sends nothing, the buttons that push their screens, and the tile grid's two layouts.
#include "kit/notice_host.h"
#include "platform/backend_client.h"
#include "routing/page_stack.h"
#include "screens/directeur/directeur_action_screen.h"
#include "screens/shared/discipline_tile_grid.h"
#include "services/secure_storage_service.h"
#include "support/in_memory_secure_store.h"
#include "support/test_support.h"

#include "dev_backend.h"

#include <QSignalSpy>
#include <QTest>

using namespace tavrin;
using tavrin::directeur::ActionScreenState;

namespace {

// Drives the action screen's model without any window: a stored session and scripted replies go
// in, and notices, signals and the backend's request log are checked coming out. The backend runs
// for the whole class, while the session store, the replies, the log and the notice are set anew
// before each test, so the tests do not depend on one another. Most of them get their screen from
// openLoaded, which returns once loading has ended, and then call it directly.
const QString kDirector = QStringLiteral(
    R"({"userId":"u-dir","role":"Directeur_Discipline","schoolId":"s1","fullName":"Tshisekedi Marie","schoolName":"École","matricule":"D1"})");

// The codes cover three cases: a text, an explicit null and a missing key. All three classes must
// still become rows.
const dev::DevJson kClasses = dev::DevJson::parse(R"([
  {"id":"c1","nom":"1ère A","code":"1A"},
  {"id":"c2","nom":"2ème B","code":null},
  {"id":"c3","nom":"3ème A"}
])");

// Gives an empty string when no notice is showing, so comparing with QString() means "nothing is
// shown", even if the host still holds the text of an earlier message.
QString notice() { return NoticeHost::instance().showing() ? NoticeHost::instance().message() : QString(); }

}  // namespace

class TestDirecteurActionScreen : public QObject {
    Q_OBJECT

    dev::DevBackend m_backend;
    // Kept here as well as in the service, so a test can still change the entries after init has
    // handed the store over; failures() swaps the session this way.
    std::shared_ptr<InMemorySecureStore> m_secure;

    // The wait sits in a lambda because the QTRY macros leave with a plain return on failure,
    // which would not compile in a function that returns a pointer. After a timeout only the
    // lambda is left: the failure is recorded and the caller still receives the screen.
    std::unique_ptr<ActionScreenState> openLoaded() {
        auto screen = std::make_unique<ActionScreenState>();
        screen->start();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!screen->loading(), 10000); }();
        return screen;
    }
    QStringList procedures() const {
        QStringList out;
        for (const auto& p : m_backend.procedures()) out << QString::fromStdString(p);
        return out;
    }

private Q_SLOTS:
    // The backend has to be started before its base URL is read for the client.
    void initTestCase() {
        test::isolateAppFolders();
        m_backend.start();
        BackendClient::instance().initialize(QString::fromStdString(m_backend.baseUrl()), QStringLiteral("public-key"));
    }
    // Runs before every test and every data row. Setting the whole scenario again drops a reply
    // that the previous test replaced with setProcedure, and clearing the log lets request counts
    // start from 0.
    void init() {
        m_secure = std::make_shared<InMemorySecureStore>();
        m_secure->entries.insert(QStringLiteral("user_session"), kDirector);
        SecureStorageService::instance().setStoreForTesting(m_secure);
        m_backend.setScenario({{"procedures",
                                {{"set_app_context", {{"body", nullptr}}}, {"query_classes", {{"body", kClasses}}}}}});
        m_backend.clearRequests();
        NoticeHost::instance().clear();
    }
    void cleanup() {
        Clock::instance().setReal();
        NoticeHost::instance().clear();
    }

    // Every class of the school, asked once with the session's role, school and user; on a Sunday in
    // Kinshasa too the tiles open the sheet for every action.
    void classesAndTilesOnASunday() {
        // 10:00 UTC is 11:00 in Kinshasa, so it is Sunday in both zones. The clock is set before
        // the screen is created, so the loading and the tiles see the same day.
        test::FakeClockScope clock(test::utc(2026, 3, 8, 10, 0));  // Sunday
        auto screen = openLoaded();
        QCOMPARE(screen->classRows()->count(), 3);
        QCOMPARE(screen->classRows()->value(2, "name").toString(), QStringLiteral("3ème A"));
        QCOMPARE(procedures(), (QStringList{QStringLiteral("set_app_context"), QStringLiteral("query_classes")}));
        // Compares the raw text of the body, so an additional key or another order of the keys
        // fails too. Request 0 is the context step and request 1 the query.
        QCOMPARE(m_backend.requests().at(1).body,
                 std::string(R"({"p_role":"Directeur_Discipline","p_school_id":"s1","p_user_id":"u-dir"})"));
        QCOMPARE(notice(), QString());

        QSignalSpy asked(screen.get(), &ActionScreenState::actionSheetRequested);
        for (const DisciplineTile& tile : DisciplineTileGridState::table()) QVERIFY(screen->openActionSheet(tile.label));
        QCOMPARE(asked.size(), 5);
        QCOMPARE(asked.at(4).at(0).toString(), QStringLiteral("Exclusion"));
        // Still the context step and the query: opening the sheet five times did not ask for the
        // classes again.
        QCOMPARE(int(m_backend.requests().size()), 2);  // read once
    }

    // No class in the school: no notice and nothing in place of the tiles (the sheet just lists nothing).
    void noClass() {
        m_backend.setProcedure("query_classes", {{"body", dev::DevJson::array()}});
        auto screen = openLoaded();
        QVERIFY(screen->classRows()->isEmpty());
        QCOMPARE(notice(), QString());
        QVERIFY(screen->openActionSheet(QStringLiteral("Absence")));
    }

    // A failure shows "Erreur classes: " with the error's text form; an unusable session sends nothing at
    // all (not even the context step); no session at all shows nothing.
    void failures_data() {
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("expectedNotice");
        // Two requests mean the context step and the query were both sent; 0 means the load
        // stopped before the first of them.
        QTest::addColumn<int>("requests");
        QTest::newRow("backend error")
            << kDirector << R"({"status":400,"error":{"code":"P0001","message":"Accès interdit à cette école"}})"
            << QStringLiteral("Erreur classes: AppException(UNKNOWN): Accès interdit à cette école") << 2;
        QTest::newRow("refused") << kDirector << R"({"status":403,"error":{"code":"42501","message":"permission denied"}})"
                                 << QStringLiteral("Erreur classes: AppException(FORBIDDEN): Accès refusé.") << 2;
        // The request itself succeeds here, but its body is an object where a list is expected.
        // That is reported with the connection text, just like a network failure.
        QTest::newRow("not a list") << kDirector << R"({"body":{"id":"c1"}})"
                                    << QStringLiteral("Erreur classes: AppException(NETWORK): Vérifiez votre connexion internet.")
                                    << 2;
        // In this row and the next the scripted reply is a valid empty list, so the expected error
        // can only come from the check of the session.
        QTest::newRow("empty school id")
            << QStringLiteral(R"({"userId":"u-dir","role":"Directeur_Discipline","schoolId":"","fullName":"M","schoolName":"É","matricule":"D1"})")
            << R"({"body":[]})" << QStringLiteral("Erreur classes: AppException(SESSION_INVALID): Session invalide. Veuillez vous reconnecter.")
            << 0;
        QTest::newRow("empty role")
            << QStringLiteral(R"({"userId":"u-dir","role":"","schoolId":"s1","fullName":"M","schoolName":"É","matricule":"D1"})")
            << R"({"body":[]})" << QStringLiteral("Erreur classes: AppException(SESSION_INVALID): Session invalide. Veuillez vous reconnecter.")
            << 0;
        QTest::newRow("no session") << QString() << R"({"body":[]})" << QString() << 0;
    }
    void failures() {
        QFETCH(QString, session);
        QFETCH(QString, reply);
        QFETCH(QString, expectedNotice);
        QFETCH(int, requests);
        m_secure->entries.clear();
        if (!session.isEmpty()) m_secure->entries.insert(QStringLiteral("user_session"), session);
        m_backend.setProcedure("query_classes", dev::DevJson::parse(reply.toStdString()));
        auto screen = openLoaded();
        // Lets the event loop run a little after loading has ended, so a notice raised just
        // afterwards is seen as well. This matters most for the row that expects none.
        QTest::qWait(20);
        QCOMPARE(notice(), expectedNotice);
        QCOMPARE(int(m_backend.requests().size()), requests);
        QVERIFY(screen->classRows()->isEmpty());
        QVERIFY(screen->openActionSheet(QStringLiteral("Retard")));  // the tiles stay usable
    }

    // The sheet's results show on the action screen.
    void sheetResults() {
        auto screen = openLoaded();
        screen->sheetSucceeded();
        QCOMPARE(notice(), QStringLiteral("Action enregistrée"));
        QCOMPARE(NoticeHost::instance().background(), QColor(0xFF065F46));
        // Without this, the first notice would still be there when the failure is checked.
        NoticeHost::instance().clear();
        screen->sheetFailed(QStringLiteral("Erreur lors de l'enregistrement de certaines actions."));
        QCOMPARE(notice(), QStringLiteral("Erreur lors de l'enregistrement de certaines actions."));
        QCOMPARE(NoticeHost::instance().background(), QColor(0xFF991B1B));
    }

    // The report, the assignment and the discipline history are pushed over the shell.
    void buttonsPushTheirScreens() {
        auto screen = openLoaded();
        // The page stack is a singleton shared with the other tests, so the flag is set for the
        // pushes and put back at the end. No QML is loaded here: the spy only records which page
        // each button asks for.
        PageStack::instance().setHostShown(true);
        QSignalSpy pushed(&PageStack::instance(), &PageStack::pushRequested);
        QVERIFY(screen->openMonthlyReport());
        QVERIFY(screen->openSupervisorAssignment());
        QCOMPARE(pushed.size(), 2);
        QCOMPARE(pushed.at(0).at(0).toUrl(),
                 QUrl(QStringLiteral("qrc:/qt/qml/Tavrin/screens/directeur_discipline/DirecteurRapportMensuelScreen.qml")));
        QCOMPARE(pushed.at(1).at(0).toUrl(),
                 QUrl(QStringLiteral("qrc:/qt/qml/Tavrin/screens/directeur/DirecteurAssignSupervisorsScreen.qml")));
        QVERIFY(screen->openDisciplineHistory());
        QCOMPARE(pushed.size(), 3);
        QCOMPARE(pushed.at(2).at(0).toUrl(), QUrl(QStringLiteral("qrc:/qt/qml/Tavrin/screens/shared/DisciplineHistoryScreen.qml")));
        PageStack::instance().setHostShown(false);
    }

    // The grid: 600 or more wide gives 3 columns of tiles 1.3 times as wide as high, less 2 square columns.
    void tileGrid_data() {
        // The expected sizes follow from 12 between columns. At 1000 wide, two gaps leave 976, so
        // a tile is 976 / 3, about 325.3 wide, and 325.3 / 1.3, about 250.3 high. At 600, 576 / 3
        // gives 192. At 599 there is a single gap, and 587 / 2 gives 293.5 for both sides. The
        // rows 600 and 599 pin the switch between the layouts, with 600 itself on the wide side.
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<qreal>("tileWidth");
        QTest::addColumn<qreal>("tileHeight");
        QTest::newRow("1000") << qreal(1000) << 3 << qreal(976.0 / 3) << qreal(976.0 / 3 / 1.3);
        QTest::newRow("600") << qreal(600) << 3 << qreal(192) << qreal(192 / 1.3);
        QTest::newRow("599") << qreal(599) << 2 << qreal(293.5) << qreal(293.5);
        QTest::newRow("300") << qreal(300) << 2 << qreal(144) << qreal(144);
    }
    void tileGrid() {
        QFETCH(qreal, width);
        QFETCH(int, columns);
        QFETCH(qreal, tileWidth);
        QFETCH(qreal, tileHeight);
        DisciplineTileGridState grid;
        QSignalSpy changed(&grid, &DisciplineTileGridState::layoutChanged);
        grid.setWidth(width);
        // One change of width must announce the new layout exactly once, although the columns and
        // both tile sizes depend on it.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(grid.columns(), columns);
        // QCOMPARE allows a tiny relative difference between floating-point values, so thirds and
        // divisions by 1.3 need no rounding here.
        QCOMPARE(grid.tileWidth(), tileWidth);
        QCOMPARE(grid.tileHeight(), tileHeight);
        QStringList labels;
        for (int i = 0; i < grid.tiles()->count(); ++i) labels << grid.tiles()->value(i, "label").toString();
        QCOMPARE(labels, (QStringList{"Absence", "Retard", "Convocation", "Renvoi", "Exclusion"}));
        // The positions follow the label order checked just above: 3 is "Renvoi" and 1 is
        // "Retard".
        QCOMPARE(grid.tiles()->value(3, "subtitle").toString(), QStringLiteral("Mesure disciplinaire grave"));
        QCOMPARE(grid.tiles()->value(1, "color").toString(), QStringLiteral("#92400E"));
    }
};

// Starts a QCoreApplication only, so these tests run without a display.
QTEST_GUILESS_MAIN(TestDirecteurActionScreen)
#include "tst_directeur_action_screen.moc"
