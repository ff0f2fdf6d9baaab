// The parent convocation's model against the stand-in backend: the guards on the settable clock around
// Kinshasa's midnight, the two steps, the convocation sent, the duplicate refusal and every load failure.
#include "core/app_exception.h"
#include "core/time_zones.h"
#include "platform/backend_client.h"
#include "screens/secretaire/secretaire_convoquer_parent_screen.h"

#include "secretaire_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace tavrin;
using namespace std::chrono_literals;
using tavrin::dev::DevJson;
using tavrin::secretaire::ConvoquerParentScreenState;
using Screen = ConvoquerParentScreenState;

namespace {

// Appended to the expected text of a notice, since drainNotices() gives back text, a bar and the
// colour; one comparison then checks wording and colour together.
const QString kError = QStringLiteral("|#ff991b1b");
const QString kSuccess = QStringLiteral("|#ff065f46");
// Saturday 7 March 2026, 22:30 UTC: 23:30 in Kinshasa, still Saturday; an hour later it is Sunday there.
const QDateTime kSaturdayLate = test::utc(2026, 3, 7, 22, 30);
// 00:30 on Sunday in Kinshasa but still Saturday in UTC, so a guard that read the UTC day would
// fail the Sunday rows.
const QDateTime kSundayEarly = test::utc(2026, 3, 7, 23, 30);

DevJson body(DevJson b) { return {{"body", std::move(b)}}; }

// The replies of a backend where all goes well; a test replaces one entry to bring about its
// failure. The second class has no "nom", which makes the screen fall back to "Inconnue".
DevJson procedures() {
    return {{"query_classes", body(DevJson::parse(R"([{"id":"c1","nom":"1ère A"},{"id":"c2"}])"))},
            {"query_students_by_class",
             body(DevJson::parse(R"([{"id":"e1","class_id":"c1b","name":"Awa Mbuyi"},{"id":"e2","class_id":"c1"}])"))},
            {"insert_discipline_log", body(nullptr)}};
}

}  // namespace

class TestSecretaireConvocation : public QObject, test::SecretariatFixture {
    Q_OBJECT

    std::unique_ptr<Screen> openLoaded(DevJson procs = procedures(), const QString& role = test::kSecretary) {
        // The session and the replies must be in place before start(), which sends the first
        // requests. An empty role means no session.
        resetWith(role, std::move(procs));
        auto screen = std::make_unique<Screen>();
        // Connected before start() so that no emission is missed; the wait below asks for exactly
        // one.
        QSignalSpy guards(screen.get(), &Screen::guardsChanged);
        screen->start();
        // QTRY_VERIFY_WITH_TIMEOUT leaves its function with a plain return on failure, which would
        // not compile in one returning a unique_ptr. The lambda takes that return; the failure is
        // still recorded and openLoaded() goes on.
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(!screen->loading() && guards.count() == 1, 10000);
        }();
        // From here calls() and writes() hold only what the test itself causes, not the requests
        // of the opening.
        m_backend.clearRequests();
        return screen;
    }
    // Needs a screen that is loaded and on step 1. It opens row 0, class c1, then drops the
    // student request so that a later writes() starts empty.
    void toStudents(Screen& s) {
        s.chooseClass(0);
        QTRY_VERIFY_WITH_TIMEOUT(s.step() == 2 && !s.loading(), 10000);
        m_backend.clearRequests();
    }
    // Leaves out only the context steps. Reads stay in, so a list loaded again shows up here as
    // well as an insert.
    QStringList writes() const {
        QStringList out;
        for (const QString& c : calls())
            if (!c.startsWith(QLatin1String("set_app_context"))) out << c;
        return out;
    }

private Q_SLOTS:
    // A failed QVERIFY here makes Qt Test skip the test functions, none of which could work
    // without the backend.
    void initTestCase() {
        QVERIFY(startBackend());
        Clock::instance().setFake(kSaturdayLate);
    }
    // Runs before each test function and each data row, and so undoes the clock changes of
    // guards() and studentsTimeLimit().
    void init() { Clock::instance().setFake(kSaturdayLate); }
    // Gives back the real clock and the UTC zone even when guards() stopped at a failed comparison
    // before its own last line.
    void cleanupTestCase() {
        stopWatching();
        Clock::instance().setReal();
        test::setDeviceTimeZone("UTC");
    }

    // The guards as they stood at the opening decide a tap; the banners follow them.
    void guards_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("sunday");
        QTest::addColumn<bool>("mayPost");
        QTest::addColumn<QString>("notice");  // empty: the confirmation is asked
        // The expected values are the same in each zone: the guards follow Kinshasa's day,
        // whatever the device is set to.
        for (const QByteArray& zone : test::deviceTimeZones()) {
            const QByteArray z = zone + ' ';
            QTest::newRow(z + "Saturday 23:30 secretary") << zone << kSaturdayLate << test::kSecretary << false << true << QString();
            QTest::newRow(z + "Sunday 00:30 secretary") << zone << kSundayEarly << test::kSecretary << true << true
                                                        << "Les actions ne sont pas disponibles le dimanche." + kError;
            // Both guards are closed here and the Sunday notice is expected, which fixes their
            // order: the day is looked at before the rights.
            QTest::newRow(z + "Sunday 00:30 teacher") << zone << kSundayEarly << "Professeur" << true << false
                                                      << "Les actions ne sont pas disponibles le dimanche." + kError;
            QTest::newRow(z + "Saturday teacher") << zone << kSaturdayLate << "Professeur" << false << false
                                                  << "Vous n'avez pas les droits pour effectuer cette action." + kError;
        }
    }
    void guards() {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, now);
        QFETCH(QString, role);
        QFETCH(bool, sunday);
        QFETCH(bool, mayPost);
        QFETCH(QString, notice);
        // Zone and clock come before the opening because the guards are worked out there and then
        // kept.
        test::setDeviceTimeZone(zone);
        Clock::instance().setFake(now);
        auto screen = openLoaded(procedures(), role);
        QCOMPARE(screen->sunday(), sunday);
        QCOMPARE(screen->mayPost(), mayPost);
        QCOMPARE(screen->showSundayBanner(), sunday);
        // The two banners exclude each other: on a Sunday the teacher sees the Sunday banner
        // alone, though posting is refused too.
        QCOMPARE(screen->showRefusalBanner(), !sunday && !mayPost);
        toStudents(*screen);
        // The clock moving on after the opening changes nothing.
        Clock::instance().setFake(now.addSecs(sunday ? -7200 : 7200));
        // The two hours cross Kinshasa's midnight in both directions: Saturday 23:30 becomes
        // Sunday 01:30, and Sunday 00:30 becomes Saturday 22:30. Guards read again at the tap
        // would turn the result round.
        QSignalSpy asked(screen->confirmQuestion(), &Question::asked);
        screen->chooseStudent(0);
        test::settle();
        // A tap gives either the question or one notice, not both.
        QCOMPARE(asked.count(), notice.isEmpty() ? 1 : 0);
        QCOMPARE(drainNotices(), notice.isEmpty() ? QStringList() : QStringList{notice});
        // Declining ends the open question, and the check after it shows that a declined question
        // sends nothing.
        if (asked.count()) screen->confirmQuestion()->answer(false);
        test::settle();
        QCOMPARE(writes(), QStringList());
        test::setDeviceTimeZone("UTC");
    }

    // Step 1 then step 2 with its title; the back arrow returns without loading again.
    void steps() {
        auto screen = openLoaded();
        QCOMPARE(screen->title(), QStringLiteral("Classes"));
        // Row 1 is c2, the class without a name; its replacement text also ends up in the title of
        // step 2.
        QCOMPARE(screen->classes()->value(1, "name").toString(), QStringLiteral("Inconnue"));
        screen->chooseClass(1);
        QTRY_VERIFY(screen->step() == 2 && !screen->loading());
        QCOMPARE(screen->title(), QStringLiteral("Élèves - Inconnue"));
        // The comparison is on the exact text, so the order of the parameters counts as well as
        // their values.
        QCOMPARE(writes(), QStringList{R"(query_students_by_class {"p_role":"Secretaire_Prefet","p_school_id":"s1","p_user_id":"u7","p_class_id":"c2"})"});
        m_backend.clearRequests();
        screen->backToClasses();
        QCOMPARE(screen->step(), 1);
        QCOMPARE(screen->title(), QStringLiteral("Classes"));
        test::settle();
        QCOMPARE(writes(), QStringList());
    }

    // Confirmed: the student row's class and id are sent; back on step 1 with the classes read again.
    void convocationSent() {
        auto screen = openLoaded();
        toStudents(*screen);
        // Queued, so the answer arrives from the event loop after asked() has returned and not in
        // the middle of its emission. It must be connected before chooseStudent(), which raises
        // the question.
        QObject::connect(screen->confirmQuestion(), &Question::asked, screen->confirmQuestion(),
                         [q = screen->confirmQuestion()] { q->answer(true); }, Qt::QueuedConnection);
        screen->chooseStudent(1);
        // Two calls are awaited, the insert and the reading of the classes that follows; waiting
        // for the end of loading alone could succeed before the queued answer has run.
        QTRY_VERIFY_WITH_TIMEOUT(writes().size() == 2 && !screen->loading(), 10000);
        QCOMPARE(screen->confirmQuestion()->request().value("text").toString(),
                 QStringLiteral("Envoyer une convocation au parent de cet élève ?"));
        // The order matters: the classes are read after the insert. The author is the session's
        // user, u7, and the reason is sent as an explicit null.
        QCOMPARE(writes(), (QStringList{
            R"(insert_discipline_log {"p_role":"Secretaire_Prefet","p_school_id":"s1","p_user_id":"u7","p_author_id":"u7","p_class_id":"c1","p_student_id":"e2","p_motif":null,"p_type_action":"Convocation"})",
            R"(query_classes {"p_role":"Secretaire_Prefet","p_school_id":"s1","p_user_id":"u7"})"}));
        QCOMPARE(screen->step(), 1);
        QCOMPARE(screen->title(), QStringLiteral("Classes"));
        QCOMPARE(drainNotices(), QStringList{"Convocation envoyée" + kSuccess});
    }

    void duplicateTest_data() {
        QTest::addColumn<int>("kind");  // 0 AppException, 1 BackendError, 2 other
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("duplicate");
        QTest::newRow("DUPLICATE code") << 0 << "DUPLICATE" << "x" << true;
        QTest::newRow("message with déjà") << 0 << "UNKNOWN" << "Élève déjà convoqué" << true;
        // Case folding has to reach the accented capitals too, not only A to Z.
        QTest::newRow("capital DÉJÀ") << 0 << "UNKNOWN" << "DÉJÀ FAIT" << true;
        QTest::newRow("duplicate word") << 0 << "UNKNOWN" << "Duplicate Key" << true;
        QTest::newRow("23505 in a backend error") << 1 << "23505" << "unique violation" << true;
        // It carries status 409 like the row above, so the status alone does not make a duplicate;
        // the code does.
        QTest::newRow("other backend error") << 1 << "42501" << "denied" << false;
        QTest::newRow("network") << 0 << "NETWORK" << "Vérifiez votre connexion internet." << false;
        QTest::newRow("plain error") << 2 << "" << "deja vu" << false;
    }
    void duplicateTest() {
        QFETCH(int, kind);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(bool, duplicate);
        std::exception_ptr e;
        // make_exception_ptr yields what std::current_exception() would give in a handler, without
        // throwing anything.
        if (kind == 0) e = std::make_exception_ptr(AppException(message, code));
        else if (kind == 1) e = std::make_exception_ptr(BackendError(code, message, 409));
        else e = std::make_exception_ptr(std::runtime_error(message.toStdString()));
        QCOMPARE(Screen::isDuplicate(e), duplicate);
    }

    // The backend's refusal of a second convocation: "Déjà convoqué", the progress kept until "Compris".
    void alreadyConvoked_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("dialog");
        QTest::newRow("23505") << R"({"status":409,"error":{"code":"23505","message":"duplicate key"}})" << true;
        QTest::newRow("déjà in the message") << R"({"status":400,"error":{"code":"P0001","message":"Parent déjà convoqué"}})" << true;
        QTest::newRow("other refusal") << R"({"status":400,"error":{"code":"P0001","message":"Refusé"}})" << false;
        QTest::newRow("no network") << R"({"status":502,"raw":"<html/>","content_type":"text/html"})" << false;
    }
    void alreadyConvoked() {
        QFETCH(QString, reply);
        QFETCH(bool, dialog);
        DevJson procs = procedures();
        // Only the insert is changed, so the opening and the step to the students still succeed.
        procs["insert_discipline_log"] = DevJson::parse(reply.toStdString());
        auto screen = openLoaded(procs);
        toStudents(*screen);
        QObject::connect(screen->confirmQuestion(), &Question::asked, screen->confirmQuestion(),
                         [q = screen->confirmQuestion()] { q->answer(true); }, Qt::QueuedConnection);
        QSignalSpy told(screen->duplicateQuestion(), &Question::asked);
        screen->chooseStudent(0);
        // The wait has two ends because the dialog rows stay in loading. For the others a sent
        // request is also required: loading is still false just after the tap, before the queued
        // answer.
        QTRY_VERIFY_WITH_TIMEOUT(told.count() == 1 || (!dialog && !screen->loading() && !writes().isEmpty()), 10000);
        test::settle();
        // The insert alone: after a refusal the classes are not read again, unlike after a
        // success.
        QCOMPARE(writes().size(), 1);
        if (dialog) {
            QVERIFY(screen->loading());
            const QVariantMap r = screen->duplicateQuestion()->request();
            QCOMPARE(r.value("title").toString(), QStringLiteral("Déjà convoqué"));
            QCOMPARE(r.value("text").toString(), QStringLiteral("Cet élève a déjà été convoqué aujourd'hui."));
            QCOMPARE(r.value("buttonText").toString(), QStringLiteral("Compris"));
            screen->duplicateQuestion()->answer(true);
            QTRY_VERIFY(!screen->loading());
            QCOMPARE(drainNotices(), QStringList());
        } else {
            QCOMPARE(told.count(), 0);
            QCOMPARE(drainNotices(), QStringList{"Erreur lors de l'envoi" + kError});
        }
        // Both kinds of refusal leave the user on the student list, where a success would go back
        // to step 1.
        QCOMPARE(screen->step(), 2);
    }

    void loadFailures() {
        DevJson procs = procedures();
        procs["query_classes"] = DevJson::parse(R"({"status":500,"error":{"message":"boom"}})");
        // openLoaded() still completes: a failed class list ends the loading, and the guards are
        // announced once all the same.
        auto screen = openLoaded(procs);
        QCOMPARE(screen->classes()->count(), 0);
        QCOMPARE(drainNotices(), QStringList{"Erreur lors du chargement des classes" + kError});

        procs = procedures();
        procs["query_students_by_class"] = DevJson::parse(R"({"status":403,"error":{"code":"42501","message":"x"}})");
        screen = openLoaded(procs);
        screen->chooseClass(0);
        QTRY_VERIFY(!screen->loading());
        // The step changes only with a successful load, so the class list stays in view.
        QCOMPARE(screen->step(), 1);
        QCOMPARE(drainNotices(), QStringList{"Erreur lors du chargement des élèves" + kError});
    }

    // The students of a class are given ten seconds on the app clock, then the load fails.
    void studentsTimeLimit() {
        DevJson procs = procedures();
        procs["query_students_by_class"] = DevJson::parse(R"({"never":true})");
        auto screen = openLoaded(procs);
        screen->chooseClass(0);
        // The clock may move only once the request is under way; before that, the time limit might
        // not have begun.
        QTRY_COMPARE(int(m_backend.procedures().size()), 2);  // the context step and the request
        // 9,900 ms is just inside the limit; the further 200 ms make 10,100 and pass it, without
        // ten real seconds going by.
        test::advanceClock(9900ms);
        QVERIFY(screen->loading());
        test::advanceClock(200ms);
        QTRY_VERIFY(!screen->loading());
        QCOMPARE(screen->step(), 1);
        QCOMPARE(drainNotices(), QStringList{"Erreur lors du chargement des élèves" + kError});
    }

    // Without a session every load ends quietly; closing during a request changes nothing.
    void noSessionAndClosing() {
        // The backend would answer with two classes, so the empty list comes from the absent
        // session.
        auto screen = openLoaded(procedures(), QString());
        QCOMPARE(screen->classes()->count(), 0);
        QVERIFY(!screen->mayPost());
        QCOMPARE(drainNotices(), QStringList());

        DevJson procs = procedures();
        procs["query_classes"] = DevJson::parse(R"({"body":[],"delay_ms":300})");
        resetWith(test::kSecretary, procs);
        // Built by hand because openLoaded() waits for the end of the loading, and this test has
        // to close before it.
        auto closing = std::make_unique<Screen>();
        closing->start();
        QTRY_VERIFY(!m_backend.procedures().empty());
        // The request has reached the backend and its reply is 300 ms away; the 500 ms wait then
        // lets it arrive after the screen is gone.
        closing.reset();
        QTest::qWait(500);
        QCOMPARE(drainNotices(), QStringList());
    }
};

// The .moc file is included after this because the Q_OBJECT class is defined in a source file;
// without it the class's meta-object code would not be linked.
QTEST_MAIN(TestSecretaireConvocation)
#include "tst_secretaire_convoquer_parent_screen.moc"
