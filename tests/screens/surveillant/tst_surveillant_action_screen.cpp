// The supervisor's action screen model against the local stand-in backend over HTTP: the Sunday and rights
// guards on the settable clock around Kinshasa's midnight under several device zones, the role read late,
// the supervisor's own classes, the empty state and the failures.
#include "core/time_zones.h"
#include "kit/notice_host.h"
#include "kit/ui_helpers.h"
#include "platform/backend_client.h"
#include "screens/surveillant/surveillant_action_screen.h"
#include "services/secure_storage_service.h"
#include "support/in_memory_secure_store.h"
#include "support/test_support.h"

#include "dev_backend.h"

#include <QSignalSpy>
#include <QTest>

using namespace tavrin;
using tavrin::surveillant::ActionScreenState;

namespace {

// The two-argument arg() fills both places in one pass: %1 is the role and %2 the user id,
// although %2 comes first in the text. ownClasses() expects "u-surv" and "s1" back in the request.
QString sessionJson(const QString& role, const QString& userId = QStringLiteral("u-surv")) {
    return QStringLiteral(R"({"userId":"%2","role":"%1","schoolId":"s1","fullName":"Ilunga Pierre","schoolName":"École","matricule":"S1"})")
        .arg(role, userId);
}

// The order matters: the tests expect the rows in the order of this reply.
const dev::DevJson kClasses = dev::DevJson::parse(R"([
  {"class_id":"c1","class_name":"1ère A"},
  {"class_id":"c2","class_name":"2ème B"}
])");

// Saturday 7 March 2026, 12:00 UTC.
const QDateTime kSaturdayNoon = test::utc(2026, 3, 7, 12, 0);

QString notice() { return NoticeHost::instance().showing() ? NoticeHost::instance().message() : QString(); }

}  // namespace

// Each test prepares three inputs, then opens a screen: the session in m_secure, the replies of
// the local backend and the time of the settable clock. The screen reads the session, asks for the
// classes over HTTP and derives its banners, tiles and empty state from the results. Tests of the
// finished state use openLoaded(); those that look at the loading itself use open().
class TestSurveillantActionScreen : public QObject {
    Q_OBJECT

    dev::DevBackend m_backend;
    // Shared with the storage service, so a test can change the entries or the read delay after
    // init() has installed it.
    std::shared_ptr<InMemorySecureStore> m_secure;

    // Returns as soon as the loading has begun, so the caller can still observe or interrupt it.
    std::unique_ptr<ActionScreenState> open() {
        auto screen = std::make_unique<ActionScreenState>();
        screen->start();
        return screen;
    }
    std::unique_ptr<ActionScreenState> openLoaded() {
        auto screen = open();
        // On failure the QTRY macros leave through a plain return, which a function with a result
        // does not accept, so the check has its own lambda. After a timeout the test is marked as
        // failed but the screen is still returned, and the caller runs on to its next check.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!screen->loading(), 10000); }();
        return screen;
    }
    QStringList procedures() const {
        // Keeps the order in which the backend received the calls; ownClasses() relies on it.
        QStringList out;
        for (const auto& p : m_backend.procedures()) out << QString::fromStdString(p);
        return out;
    }
    static QStringList names(const ActionScreenState& s) {
        QStringList out;
        // The cast is needed because classRows() is not const. The rows are only read here.
        auto* rows = const_cast<ActionScreenState&>(s).classRows();
        for (int i = 0; i < rows->count(); ++i) out << rows->value(i, "name").toString();
        return out;
    }

private Q_SLOTS:
    void initTestCase() {
        test::isolateAppFolders();
        // The server must run before its address is asked for on the next line. It serves the
        // whole class; init() resets its replies and its record of requests.
        m_backend.start();
        BackendClient::instance().initialize(QString::fromStdString(m_backend.baseUrl()), QStringLiteral("public-key"));
    }
    void init() {
        m_secure = std::make_shared<InMemorySecureStore>();
        // The default user has the right to record discipline, so a refusal in a test comes from
        // what that test changed.
        m_secure->entries.insert(QStringLiteral("user_session"), sessionJson(QStringLiteral("Surveillant")));
        SecureStorageService::instance().setStoreForTesting(m_secure);
        // Replaces the whole set of replies, including those an earlier test altered. Tests that
        // need another answer then override a single procedure.
        m_backend.setScenario({{"procedures",
                                {{"set_app_context", {{"body", nullptr}}},
                                 {"query_supervisor_classes", {{"body", kClasses}}}}}});
        // Request counts and positions, such as at(1) in ownClasses(), are valid only if each test
        // starts from none.
        m_backend.clearRequests();
        NoticeHost::instance().clear();
        // A fixed Saturday keeps the Sunday guard off, whatever the day on which the tests run.
        Clock::instance().setFake(kSaturdayNoon);
    }
    void cleanup() {
        Clock::instance().setReal();
        NoticeHost::instance().clear();
    }
    // Only the midnight test changes the device zone, and it does not put it back, so the tests
    // after it run in the last zone of the list until this line.
    void cleanupTestCase() { test::setDeviceTimeZone("UTC"); }

    // Kinshasa (UTC+1) decides the Sunday, whatever the device's zone: Saturday 22:59 UTC is Saturday 23:59
    // there, 23:00 UTC already Sunday; Sunday 22:59 UTC is still Sunday, 23:00 UTC Monday.
    void sundayAroundKinshasaMidnight_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("sunday");
        // Each zone gets the same four instants with the same answers, so a screen that used the
        // device's own calendar would fail in some of the rows.
        for (const QByteArray& zone : test::deviceTimeZones()) {
            QTest::addRow("%s, Saturday 22:59 UTC", zone.constData()) << zone << test::utc(2026, 3, 7, 22, 59) << false;
            QTest::addRow("%s, Saturday 23:00 UTC", zone.constData()) << zone << test::utc(2026, 3, 7, 23, 0) << true;
            QTest::addRow("%s, Sunday 22:59 UTC", zone.constData()) << zone << test::utc(2026, 3, 8, 22, 59) << true;
            QTest::addRow("%s, Sunday 23:00 UTC", zone.constData()) << zone << test::utc(2026, 3, 8, 23, 0) << false;
        }
    }
    void sundayAroundKinshasaMidnight() {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, now);
        QFETCH(bool, sunday);
        // The zone and the time are set before the screen opens, since it reads the day once and
        // keeps it.
        test::setDeviceTimeZone(zone);
        Clock::instance().setNow(now);

        auto screen = openLoaded();
        // The right must be there first. Without it the tiles would be disabled for another
        // reason, and the Sunday rows would pass without proving anything.
        QTRY_VERIFY(screen->canPostDiscipline());
        QCOMPARE(screen->sunday(), sunday);
        QCOMPARE(screen->showSundayBanner(), sunday);
        QVERIFY(!screen->showRefusalBanner());  // never both banners
        QCOMPARE(screen->tilesEnabled(), !sunday);
        // On a Sunday the tiles stay on screen; they are disabled, not removed.
        QVERIFY(screen->showTiles());
        // The returned value and the signal must agree: a refused tile returns false and asks for
        // no sheet.
        QSignalSpy asked(screen.get(), &ActionScreenState::actionSheetRequested);
        QCOMPARE(screen->openActionSheet(QStringLiteral("Retard")), !sunday);
        QCOMPARE(asked.size(), sunday ? 0 : 1);

        // Read once: the screen keeps its guards after midnight passes.
        Clock::instance().advance(std::chrono::hours(1));
        // Gives a late reaction to the new time the chance to show. Saturday 22:59 UTC becomes
        // 23:59, which is Sunday 00:59 in Kinshasa, yet sunday() must stay false; from Sunday
        // 22:59 it becomes Monday there and must stay true.
        QTest::qWait(20);
        QCOMPARE(screen->sunday(), sunday);
    }

    // The right to record discipline follows the role exactly; the refusal banner shows without it.
    void roles_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("Surveillant") << QStringLiteral("Surveillant") << true;
        QTest::newRow("Directeur_Discipline") << QStringLiteral("Directeur_Discipline") << true;
        QTest::newRow("Secretaire_Prefet") << QStringLiteral("Secretaire_Prefet") << true;
        QTest::newRow("Professeur") << QStringLiteral("Professeur") << false;
        // The comparison is case-sensitive: "Surveillant" is allowed and "surveillant" is not.
        QTest::newRow("lower case") << QStringLiteral("surveillant") << false;
        QTest::newRow("Caissier") << QStringLiteral("Caissier") << false;
    }
    void roles() {
        QFETCH(QString, role);
        QFETCH(bool, allowed);
        m_secure->entries.insert(QStringLiteral("user_session"), sessionJson(role));
        auto screen = openLoaded();
        // A refusal is also the state before the role is read, so waiting for it would succeed at
        // once. The pause lets a wrong late change appear before the checks.
        QTest::qWait(20);
        QCOMPARE(screen->canPostDiscipline(), allowed);
        QCOMPARE(screen->showRefusalBanner(), !allowed);
        QVERIFY(!screen->showSundayBanner());
        QCOMPARE(screen->tilesEnabled(), allowed);
        QCOMPARE(screen->openActionSheet(QStringLiteral("Absence")), allowed);
        QCOMPARE(screen->refusalBannerText(), QStringLiteral("Vous n'avez pas les droits pour effectuer cette action."));
        QCOMPARE(screen->sundayBannerText(), QStringLiteral("Les actions ne sont pas disponibles le dimanche."));
    }

    // Until the role is read the supervisor counts as without the right; the banner goes once it is read.
    void roleReadLate() {
        // The read stays pending until the test advances the clock; the real 50 ms below do not
        // release it.
        m_secure->readDelayMs = 1000;  // on the settable clock
        auto screen = open();
        // Attached after start(), so the count of one below covers only the change that the late
        // role brings.
        QSignalSpy guards(screen.get(), &ActionScreenState::guardsChanged);
        QTest::qWait(50);
        QVERIFY(screen->showRefusalBanner());
        QVERIFY(!screen->tilesEnabled());
        QVERIFY(!screen->openActionSheet(QStringLiteral("Retard")));
        QVERIFY(screen->loading());
        // While loading, neither the tiles nor the empty state may show, as it is not yet known
        // which one applies.
        QVERIFY(!screen->showTiles() && !screen->showEmptyState());
        Clock::instance().advance(std::chrono::milliseconds(1000));
        QTRY_VERIFY(screen->canPostDiscipline());
        QVERIFY(!screen->showRefusalBanner());
        QCOMPARE(guards.size(), 1);  // the two values in one update
        // The clock releases the stored session, but the classes still come over real HTTP, hence
        // another wait.
        QTRY_VERIFY(!screen->loading());
        QCOMPARE(names(*screen), (QStringList{QStringLiteral("1ère A"), QStringLiteral("2ème B")}));
    }

    // The classes asked are the supervisor's own: p_supervisor_id is the session's user id.
    void ownClasses() {
        auto screen = openLoaded();
        QCOMPARE(names(*screen), (QStringList{QStringLiteral("1ère A"), QStringLiteral("2ème B")}));
        QCOMPARE(screen->classRows()->value(1, "classId").toString(), QStringLiteral("c2"));
        QVERIFY(screen->showTiles());
        QVERIFY(!screen->showEmptyState());
        QCOMPARE(notice(), QString());
        QCOMPARE(procedures(), (QStringList{QStringLiteral("set_app_context"), QStringLiteral("query_supervisor_classes")}));
        // The second request, after set_app_context, is the one that asks for the classes.
        const dev::DevJson body = m_backend.requests().at(1).json();
        QCOMPARE(body.value("p_supervisor_id", ""), std::string("u-surv"));
        // The two defaults differ on purpose: if both fields were missing, "" against "x" would
        // still fail.
        QCOMPARE(body.value("p_supervisor_id", ""), body.value("p_user_id", "x"));
        QCOMPARE(body.value("p_role", ""), std::string("Surveillant"));
        QCOMPARE(body.value("p_school_id", ""), std::string("s1"));
    }

    // No class (none assigned, a failed load, no session): the empty state replaces the tiles.
    void emptyStates_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("withSession");
        QTest::addColumn<QString>("expectedNotice");
        QTest::addColumn<int>("requests");
        // An empty list is a valid answer and stays silent, whereas a null body counts as a failed
        // load and brings this notice. A load makes two requests, the context and the classes;
        // without a session nothing is sent.
        const QString failed = QStringLiteral("Erreur de chargement des classes");
        QTest::newRow("none assigned") << R"({"body":[]})" << true << QString() << 2;
        QTest::newRow("null reply") << R"({"body":null})" << true << failed << 2;
        QTest::newRow("backend error") << R"({"status":500,"error":{"code":"XX000","message":"Panne"}})" << true << failed << 2;
        QTest::newRow("proxy page") << R"({"status":502,"raw":"<html>Bad gateway</html>","content_type":"text/html"})"
                                    << true << failed << 2;
        QTest::newRow("no session") << R"({"body":[]})" << false << QString() << 0;
    }
    void emptyStates() {
        QFETCH(QString, reply);
        QFETCH(bool, withSession);
        QFETCH(QString, expectedNotice);
        QFETCH(int, requests);
        m_backend.setProcedure("query_supervisor_classes", dev::DevJson::parse(reply.toStdString()));
        // Removes the session written by init(), so there is neither a role nor a user id.
        if (!withSession) m_secure->entries.clear();
        auto screen = openLoaded();
        QTest::qWait(20);
        QVERIFY(screen->showEmptyState());
        QVERIFY(!screen->showTiles());
        QCOMPARE(screen->emptyMessage(), QStringLiteral("Aucune classe ne vous est encore attribuée."));
        QCOMPARE(screen->emptySubtitle(), QStringLiteral("Veuillez contacter la direction."));
        QCOMPARE(notice(), expectedNotice);
        // The colour is checked only when a notice is expected; the silent rows have none to look
        // at.
        if (!expectedNotice.isEmpty()) QCOMPARE(NoticeHost::instance().background(), QColor(0xFF991B1B));
        QCOMPARE(int(m_backend.requests().size()), requests);
        // Without a session there is no role, so the refusal banner joins the empty state.
        QCOMPARE(screen->showRefusalBanner(), !withSession);
    }

    // The sheet's results show on the action screen.
    void sheetResults() {
        auto screen = openLoaded();
        screen->sheetSucceeded();
        QCOMPARE(notice(), QStringLiteral("Action enregistrée"));
        QCOMPARE(NoticeHost::instance().background(), QColor(0xFF065F46));
        // Cleared so that the second check cannot read the success notice. A failure shows the
        // text it is given, in another colour.
        NoticeHost::instance().clear();
        screen->sheetFailed(QStringLiteral("Erreur lors de l'enregistrement."));
        QCOMPARE(notice(), QStringLiteral("Erreur lors de l'enregistrement."));
        QCOMPARE(NoticeHost::instance().background(), QColor(0xFF991B1B));
    }

    // Closed while its classes load: nothing crashes and nothing shows.
    void closedDuringTheLoad() {
        // The error comes after 300 ms, which leaves time to close the screen while the request is
        // under way.
        m_backend.setProcedure("query_supervisor_classes",
                               {{"status", 500}, {"delay_ms", 300}, {"error", {{"code", "XX000"}, {"message", "Panne"}}}});
        auto screen = open();
        // Waits until the backend has the request. Closing earlier would test a load that never
        // reached the server.
        QTRY_VERIFY(procedures().contains(QStringLiteral("query_supervisor_classes")));
        screen.reset();
        // Longer than the 300 ms delay, so the error reply falls due after the screen is gone and
        // a notice it wrongly raised would be seen.
        QTest::qWait(500);
        QCOMPARE(notice(), QString());
    }
};

// No window is opened here: the model runs on a QCoreApplication, without a display.
QTEST_GUILESS_MAIN(TestSurveillantActionScreen)
#include "tst_surveillant_action_screen.moc"
