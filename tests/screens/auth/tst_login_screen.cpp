#include "kit/ui_helpers.h"
#include "screens/auth/login_screen.h"
#include "routing/router.h"
#include "screens/auth/sign_in_fixture.h"
#include "services/session_service.h"
#include "support/test_support.h"

#include <QSignalSpy>
#include <QtTest>

using namespace tavrin;
using namespace std::chrono_literals;
using test::SignInFixture;

namespace {
QString pw() { return QString::fromUtf8(test::kPassword); }
const QString kFailedKey = QStringLiteral("failed_attempts");
const QString kLockKey = QStringLiteral("lockout_until");
}  // namespace

class TestLoginScreenState : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        test::isolateAppFolders();
        m_fx = std::make_unique<SignInFixture>();
    }
    void init() {
        m_fx->reset();
        // Time stands still from here until advanceClock(), so lock times can be compared to the
        // millisecond.
        m_clock = std::make_unique<test::FakeClockScope>(test::utc(2025, 3, 3, 9, 0));
        QCoreApplication::processEvents();
    }
    void cleanup() {
        // The notice is cleared and events are run while the fake clock is still in place, because
        // a notice times its own end on that clock. The second round of events comes after the
        // real clock is back.
        NoticeHost::instance().clear();
        QCoreApplication::processEvents();
        m_clock.reset();
        QCoreApplication::processEvents();
    }
    // This destroys the fixture; the reset in init(), called through the arrow, renews its
    // contents.
    void cleanupTestCase() { m_fx.reset(); }

    void fieldsAreTrimmedAndUpperCased();
    void emptyFieldIsRefusedWithoutCounting_data();
    void emptyFieldIsRefusedWithoutCounting();
    void successGoesHomeAndResetsTheCount();
    void roleWithoutHomeLeadsToTheSignIn();
    void eachFailureShowsItsMessageAndCounts_data();
    void eachFailureShowsItsMessageAndCounts();
    void blockedAccountOpensTheDialog();
    void busyWhileSigningIn();
    void fifthFailureLocksAndTheLockOutlivesARestart();
    void lockOutMinutesComeFromTheClock();
    void reopeningAfterTheLockOpensUnlocked();
    void backPressTwiceWithinTwoSecondsLeaves();
    void closedDuringSignInChangesNothing();

private:
    // A count that was never stored reads as 0, the same as one that was set back.
    qint64 failedAttempts() const { return m_fx->prefs->getInt(kFailedKey).value_or(0); }
    // With the defaults, the matricule PROF1 makes a sign-in that succeeds.
    void fill(LoginScreenState& s, const QString& matricule, const QString& password = pw(),
              const QString& code = QStringLiteral("ECOLE1")) {
        s.setSchoolCode(code);
        s.setMatricule(matricule);
        s.setPassword(password);
    }
    // Returns when the sign-in has finished, so the checks can follow directly. Tests that look at
    // the state in between start it another way.
    void signIn(LoginScreenState& s) { test::await(s.handleLoginTask()); }

    std::unique_ptr<SignInFixture> m_fx;
    std::unique_ptr<test::FakeClockScope> m_clock;
};

void TestLoginScreenState::fieldsAreTrimmedAndUpperCased() {
    LoginScreenState s;
    QSignalSpy codeChanged(&s, &LoginScreenState::schoolCodeChanged);
    s.setSchoolCode(QStringLiteral("  ecole1 "));
    QCOMPARE(s.schoolCode(), QStringLiteral("  ECOLE1 "));
    // Typing a lower-case letter that leaves the upper-cased text as it was still refreshes the field.
    s.setSchoolCode(QStringLiteral("  eCOLE1 "));
    // Both calls give "  ECOLE1 ", yet the signal has to come twice: the field on the screen shows
    // the lower-case letter typed until it is told to read the text again.
    QCOMPARE(codeChanged.count(), 2);
    s.setMatricule(QStringLiteral("  PROF1\t"));
    s.setPassword(pw());
    QSignalSpy nav(&s, &LoginScreenState::navigateTo);
    signIn(s);
    QCOMPARE(nav.count(), 1);
    // The blanks stay in the field and are removed for the request.
    QCOMPARE(m_fx->lastTo("/rest/v1/rpc/get_school_by_code")->json(), (dev::DevJson{{"p_code", "ECOLE1"}}));
    const auto fn = m_fx->lastTo("/functions/v1/login")->json();
    QCOMPARE(fn["p_matricule"], dev::DevJson("PROF1"));
    QCOMPARE(fn["p_password"], dev::DevJson(test::kPassword));  // blanks in the password are sent
    QCOMPARE(test::await(SessionService::instance().get())->matricule, std::optional<QString>(QStringLiteral("PROF1")));
}

void TestLoginScreenState::emptyFieldIsRefusedWithoutCounting_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("matricule");
    QTest::addColumn<QString>("password");
    QTest::newRow("no code") << "" << "PROF1" << pw();
    QTest::newRow("blank code") << "   " << "PROF1" << pw();
    QTest::newRow("blank matricule") << "ECOLE1" << " \t" << pw();
    QTest::newRow("no password") << "ECOLE1" << "PROF1" << "";
}

void TestLoginScreenState::emptyFieldIsRefusedWithoutCounting() {
    QFETCH(QString, code);
    QFETCH(QString, matricule);
    QFETCH(QString, password);
    // Starting from 2 tells an untouched count from one that was raised to 3 or set back to 0.
    m_fx->prefs->set(kFailedKey, qint64(2));
    LoginScreenState s;
    fill(s, matricule, password, code);
    signIn(s);
    QVERIFY(NoticeHost::instance().showing());
    QCOMPARE(NoticeHost::instance().message(), QStringLiteral("Veuillez remplir tous les champs"));
    QCOMPARE(NoticeHost::instance().background(), QColor::fromRgba(0xFF991B1B));
    QVERIFY(m_fx->requests().empty());
    QCOMPARE(failedAttempts(), 2);
    QVERIFY(!s.busy());
}

void TestLoginScreenState::successGoesHomeAndResetsTheCount() {
    LoginScreenState s;
    // Four failures are one short of the lock, the most that a success can still wipe out.
    for (int i = 0; i < 4; ++i) {
        fill(s, QStringLiteral("PROF1"), QStringLiteral("faux"));
        signIn(s);
    }
    QCOMPARE(failedAttempts(), 4);
    QVERIFY(!s.locked());
    QSignalSpy nav(&s, &LoginScreenState::navigateTo);
    // Leaves the four failed attempts out of the token count below.
    m_fx->backend.clearRequests();
    fill(s, QStringLiteral("PROF1"));
    signIn(s);
    QCOMPARE(nav.count(), 1);
    QCOMPARE(nav.first().first().toString(), QStringLiteral("/professeur/home"));
    QCOMPARE(Router::instance().location(), QStringLiteral("/professeur/home"));
    QCOMPARE(failedAttempts(), 0);
    QVERIFY(!m_fx->prefs->get(kLockKey));
    QVERIFY(!s.busy());
    // The token is registered by the sign-in, then once more by the screen for the saved session.
    int tokens = 0;
    for (const auto& r : m_fx->requests())
        if (r.procedure() == "save_fcm_token") {
            ++tokens;
            QCOMPARE(r.json()["p_fcm_token"], dev::DevJson("device-token-1"));
        }
    QCOMPARE(tokens, 2);
}

void TestLoginScreenState::roleWithoutHomeLeadsToTheSignIn() {
    // The sign-in itself succeeds: the session is saved and nothing is counted as a failure,
    // though the role has no page to go to.
    LoginScreenState s;
    QSignalSpy nav(&s, &LoginScreenState::navigateTo);
    fill(s, QStringLiteral("ODDROLE"));
    signIn(s);
    QCOMPARE(nav.count(), 1);
    QCOMPARE(nav.first().first().toString(), QStringLiteral("/auth/login"));
    QCOMPARE(AuthNotifier::instance().session()->role, QStringLiteral("Comptable"));
    QVERIFY(test::await(SessionService::instance().get()));
    QCOMPARE(failedAttempts(), 0);
}

void TestLoginScreenState::eachFailureShowsItsMessageAndCounts_data() {
    QTest::addColumn<QString>("matricule");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("how");  // 0 as is, 1 backend unreachable, 2 session save that never ends in time
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown school code") << "PROF1" << pw() << "INCONNU" << 0 << QStringLiteral("Code établissement introuvable");
    QTest::newRow("wrong password") << "PROF1" << "faux" << "ECOLE1" << 0 << QStringLiteral("Matricule ou mot de passe incorrect");
    QTest::newRow("network failure") << "PROF1" << pw() << "ECOLE1" << 1 << QStringLiteral("Une erreur inattendue est survenue");
    QTest::newRow("session save time-out") << "PROF1" << pw() << "ECOLE1" << 2
                                          << QStringLiteral("Timeout : la session n'a pas pu être sauvegardée (10s)");
}

void TestLoginScreenState::eachFailureShowsItsMessageAndCounts() {
    QFETCH(QString, matricule);
    QFETCH(QString, password);
    QFETCH(QString, code);
    QFETCH(int, how);
    QFETCH(QString, message);
    // Nothing is expected to listen on this port, so the connection fails without a reply.
    if (how == 1) BackendClient::instance().initialize(QStringLiteral("http://127.0.0.1:1"), QStringLiteral("k"));
    // The write would take 60 s on the fake clock, well past the 10 s the screen allows for it.
    if (how == 2) {
        m_fx->secure->slowKey = QStringLiteral("user_session");
        m_fx->secure->slowWriteMs = 60000;
    }
    m_fx->prefs->set(kFailedKey, qint64(1));
    LoginScreenState s;
    QSignalSpy nav(&s, &LoginScreenState::navigateTo);
    fill(s, matricule, password, code);
    bool done = false;
    // Runs the sign-in without waiting for it, so the test can move the clock halfway through. The
    // lambda and its task are kept in named variables because the coroutine still uses both after
    // its first suspension.
    auto run = [&]() -> QCoro::Task<> {
        auto task = s.handleLoginTask();
        co_await std::move(task);
        done = true;
    };
    auto running = run();
    if (how == 2) {
        // The clock may move once the write has started. Moved earlier, the 10 s would pass before
        // the screen began to count them, and the sign-in would not end.
        QVERIFY(test::waitUntil([&] { return m_fx->secure->slowWritesStarted == 1; }));
        test::advanceClock(10000ms);
    }
    QVERIFY(test::waitUntil([&] { return done; }));
    QCOMPARE(NoticeHost::instance().message(), message);
    QCOMPARE(NoticeHost::instance().background(), QColor::fromRgba(0xFF991B1B));
    QCOMPARE(failedAttempts(), 2);
    QCOMPARE(nav.count(), 0);
    QVERIFY(!s.busy());
    // Holds for the time-out too, where the password was right but the session could not be saved.
    QVERIFY(!AuthNotifier::instance().session());
}

void TestLoginScreenState::blockedAccountOpensTheDialog() {
    LoginScreenState s;
    QSignalSpy dialog(&s, &LoginScreenState::blockedDialogRequested);
    fill(s, QStringLiteral("BLOQ"));
    signIn(s);
    // A blocked account gets the dialog in place of the notice, and the attempt still counts.
    QCOMPARE(dialog.count(), 1);
    QVERIFY(!NoticeHost::instance().showing());
    QCOMPARE(failedAttempts(), 1);
}

void TestLoginScreenState::busyWhileSigningIn() {
    m_clock.reset();  // the stand-in's delay is real time
    LoginScreenState s;
    QSignalSpy canSubmit(&s, &LoginScreenState::canSubmitChanged);
    fill(s, QStringLiteral("SLOW"));
    s.handleLogin();
    QVERIFY(s.busy());
    QVERIFY(!s.canSubmit());
    s.handleLogin();  // ignored while busy
    QVERIFY(test::waitUntil([&] { return !s.busy(); }));
    QVERIFY(s.canSubmit());
    // Once off when the sign-in starts and once on when it ends; filling the fields and the
    // ignored second call add none.
    QCOMPARE(canSubmit.count(), 2);
    int logins = 0;
    for (const auto& r : m_fx->requests()) logins += r.path == "/functions/v1/login";
    QCOMPARE(logins, 1);
    m_clock = std::make_unique<test::FakeClockScope>(test::utc(2025, 3, 3, 9, 0));
}

void TestLoginScreenState::fifthFailureLocksAndTheLockOutlivesARestart() {
    const qint64 start = Clock::instance().nowMs();
    auto s = std::make_unique<LoginScreenState>();
    for (int i = 1; i <= 5; ++i) {
        fill(*s, QStringLiteral("PROF1"), QStringLiteral("faux"));
        signIn(*s);
        // The first four failures leave the form open and the fifth locks it.
        QCOMPARE(s->locked(), i == 5);
    }
    QCOMPARE(s->remainingMinutes(), 30);
    QCOMPARE(s->lockoutText(), QStringLiteral("Trop de tentatives. Réessayez dans 30 minutes."));
    QVERIFY(!s->canSubmit());
    // The count goes back to 0 as the lock begins, so a person has five new attempts after it.
    QCOMPARE(failedAttempts(), 0);
    // 30 minutes are 30 x 60 x 1000 = 1800000 ms. The clock has not moved since start was read, so
    // the sum is exact.
    QCOMPARE(m_fx->prefs->getInt(kLockKey), std::optional<qint64>(start + 1800000));

    // Locked: the button does nothing, not even the field check.
    m_fx->backend.clearRequests();
    fill(*s, QStringLiteral("PROF1"));
    signIn(*s);
    QVERIFY(m_fx->requests().empty());

    test::advanceClock(60s);
    QCOMPARE(s->remainingMinutes(), 29);

    // A restart during the lock-out opens the form locked with the minutes left.
    s.reset();
    test::advanceClock(90s);  // 2.5 minutes since the lock: 27.5 left, shown as 28
    s = std::make_unique<LoginScreenState>();
    QVERIFY(s->locked());
    QCOMPARE(s->remainingMinutes(), 28);
    QCOMPARE(failedAttempts(), 0);

    // The lock ends 30 minutes after it began.
    for (int i = 0; i < 27; ++i) test::advanceClock(60s);
    // 2.5 and 27 minutes make 29.5, so half a minute is left and is shown as 1. The next minute
    // passes the end.
    QVERIFY(s->locked());
    QCOMPARE(s->remainingMinutes(), 1);
    test::advanceClock(60s);
    QVERIFY(!s->locked());
    QCOMPARE(s->remainingMinutes(), 0);
    QVERIFY(!m_fx->prefs->get(kLockKey));
    QVERIFY(s->canSubmit());
}

void TestLoginScreenState::lockOutMinutesComeFromTheClock() {
    // Stored before the state is made, as the lock is read when it is constructed.
    m_fx->prefs->set(kLockKey, Clock::instance().nowMs() + 1800000);
    LoginScreenState s;
    QCOMPARE(s.remainingMinutes(), 30);
    // Ten minutes pass before the first tick runs (a sleeping machine): the tick reads the clock.
    test::advanceClock(600s);
    // A tick that took one minute off per run would show 29 here.
    QCOMPARE(s.remainingMinutes(), 20);
    test::advanceClock(60s);
    QCOMPARE(s.remainingMinutes(), 19);
    // An hour is far more than the 19 minutes left; the lock ends and the count does not go below
    // zero.
    test::advanceClock(3600s);
    QVERIFY(!s.locked());
}

void TestLoginScreenState::reopeningAfterTheLockOpensUnlocked() {
    // One millisecond past the end is enough. The expired lock is removed, but the failures
    // counted before stay.
    m_fx->prefs->set(kLockKey, Clock::instance().nowMs() - 1);
    m_fx->prefs->set(kFailedKey, qint64(3));
    LoginScreenState s;
    QVERIFY(!s.locked());
    QVERIFY(!m_fx->prefs->get(kLockKey));
    QCOMPARE(failedAttempts(), 3);
}

void TestLoginScreenState::backPressTwiceWithinTwoSecondsLeaves() {
    LoginScreenState s;
    QSignalSpy leave(&s, &LoginScreenState::leaveRequested);
    QVERIFY(!s.handleBackPress());
    QCOMPARE(NoticeHost::instance().message(), QStringLiteral("Appuyez encore pour quitter l'application"));
    test::advanceClock(1999ms);
    QVERIFY(NoticeHost::instance().showing());
    // Brings the time to exactly 2000 ms, which still counts as within the two seconds.
    test::advanceClock(1ms);
    QVERIFY(!NoticeHost::instance().showing());  // shown for 2 seconds
    QVERIFY(s.handleBackPress());                // exactly 2 seconds after the first
    QCOMPARE(leave.count(), 1);

    // A new state remembers no earlier press.
    LoginScreenState late;
    QVERIFY(!late.handleBackPress());
    test::advanceClock(2001ms);
    QVERIFY(!late.handleBackPress());  // too late: counts as a first press again
    test::advanceClock(500ms);
    // Measured from the second press, 500 ms ago, and not from the first, which is 2501 ms old.
    QVERIFY(late.handleBackPress());
}

void TestLoginScreenState::closedDuringSignInChangesNothing() {
    m_clock.reset();
    QObject view;  // stands for the screen's view
    auto s = std::make_unique<LoginScreenState>();
    auto viewItem = std::make_unique<QObject>();
    s->setView(viewItem.get());
    fill(*s, QStringLiteral("SLOWBAD"));
    s->handleLogin();
    QVERIFY(s->busy());
    // The state goes while the request is under way, and its view after it. The sign-in has to
    // finish without either, with the preferences as the place where its result can be seen.
    s.reset();
    viewItem.reset();
    // The failed sign-in still counts; nothing is shown for the closed screen.
    QVERIFY(test::waitUntil([&] { return failedAttempts() == 1; }));
    QCoreApplication::processEvents();
    QVERIFY(!NoticeHost::instance().showing());
    m_clock = std::make_unique<test::FakeClockScope>(test::utc(2025, 3, 3, 9, 0));
}

// A core application without a display is enough, since the tests work on state objects and open
// no window.
QTEST_GUILESS_MAIN(TestLoginScreenState)
#include "tst_login_screen.moc"
