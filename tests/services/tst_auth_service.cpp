/*
 * Runs AuthService::login() and logout() from end to end against a SignInFixture, which supplies
 * the backend, the push token source, the secure store and the preferences. A test sets switches
 * on the fixture, signs in, and then compares the recorded requests, the stored entries and the
 * session published by AuthNotifier. A sign-in wipes the old state, asks for the school and then
 * the user, saves and publishes the session, and remembers the account. Fixture and services are
 * shared by all tests, so each one depends on init() having reset them.
 */
#include "screens/auth/sign_in_fixture.h"
#include "services/account_storage_service.h"
#include "services/auth_service.h"
#include "services/session_service.h"
#include "support/sqlite_commits.h"
#include "support/test_support.h"

#include <QSignalSpy>
#include <QtTest>

using namespace tavrin;
using namespace std::chrono_literals;
using test::SignInFixture;

namespace {

QString pw() { return QString::fromUtf8(test::kPassword); }

// Every text that the app wrote or printed during a test, to look for the password in.
QStringList& capturedLog() {
    // Local to the function, so the list is built on first use and exists whenever the first
    // message arrives.
    static QStringList log;
    return log;
}
// Keeps messages of every level and prints none of them, so while it is installed the app's log
// output is visible only through capturedLog().
void captureMessages(QtMsgType, const QMessageLogContext&, const QString& message) { capturedLog() << message; }

}  // namespace

// Most tests go through the two private helpers: login() lets the exception out, loginFailure()
// returns it. A test that has to move the clock during a sign-in drives the service itself.
class TestAuthService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // Comes first, so that the app folders are redirected before the fixture or a service can
        // open a file in them.
        test::isolateAppFolders();
        // Installed before the fixture is built, so messages from its setup are captured as well.
        qInstallMessageHandler(captureMessages);
        m_fx = std::make_unique<SignInFixture>();
    }
    void init() { m_fx->reset(); }
    void cleanupTestCase() {
        // A null handler restores Qt's default one; messages from the fixture's destruction are
        // therefore no longer collected.
        qInstallMessageHandler(nullptr);
        m_fx.reset();
    }

    void requestsInOrder();
    void pushTokenRegistration_data();
    void pushTokenRegistration();
    void wipeKeepsOnlyTheKeptPreferences();
    void wipeIsOneWrite();
    void failures_data();
    void failures();
    void replyReadWhateverTheStatus();
    void textTrueIsNotBlocked();
    void roleWithoutHomeStillSignsIn();
    void sessionSaveTimesOutAndLateWriteIsTakenBack();
    void sessionSaveFails();
    void failureAfterSaveTakesTheSessionBack();
    void sameUserTwiceKeepsOneAccount();
    void logoutKeepsAccountsAndPreferences();
    void passwordNeverLeaks();

private:
    // Waits for the sign-in to end and returns the role that the service reports.
    QString login(const QString& matricule, const QString& password, const QString& code) {
        return test::await(AuthService::instance().login(matricule, password, code));
    }
    // The failure of a sign-in; nothing when it succeeded.
    std::optional<AuthException> loginFailure(const QString& matricule, const QString& password, const QString& code) {
        // Only AuthException is caught. Any other type leaves the helper and fails the test, which
        // holds the service to turning every failure into an AuthException.
        try {
            login(matricule, password, code);
        } catch (const AuthException& e) {
            return e;
        }
        return std::nullopt;
    }
    std::unique_ptr<SignInFixture> m_fx;
};

void TestAuthService::requestsInOrder() {
    // Set before signing in, because the token is registered as the last request of the same
    // login() call.
    m_fx->push->token = QStringLiteral("tok-123");
    const QString role = login(QStringLiteral("PROF1"), pw(), QStringLiteral("ECOLE1"));
    QCOMPARE(role, QStringLiteral("Professeur"));

    // Signing out, the school lookup with no context step before it, the sign-in function, the device token.
    QCOMPARE(m_fx->requestLine(), (QStringList{"POST /auth/v1/logout", "POST /rest/v1/rpc/get_school_by_code",
                                               "POST /functions/v1/login", "POST /rest/v1/rpc/save_fcm_token"}));
    // QCOMPARE leaves the function on a mismatch, so the four requests indexed below are known to
    // exist here.
    const auto reqs = m_fx->requests();
    QCOMPARE(reqs[1].json(), (dev::DevJson{{"p_code", "ECOLE1"}}));

    const auto& fn = reqs[2];
    // The whole body is compared as text, which fixes the key order and the untouched password.
    // The two-argument arg() fills both places in one pass, so a "%1" inside the password would
    // not be replaced.
    QCOMPARE(QString::fromStdString(fn.json().dump()),
             QStringLiteral(R"({"p_school_id":"%1","p_matricule":"PROF1","p_password":"%2"})")
                 .arg(QString::fromLatin1(test::kSchoolId), pw()));
    QCOMPARE(QString::fromStdString(fn.header("Content-Type")), QStringLiteral("application/json; charset=utf-8"));
    QVERIFY(fn.header("apikey").empty());
    QVERIFY(fn.header("Authorization").empty());

    // The caller gave only PROF1 and ECOLE1; the user id, the role and the school id were learned
    // from the replies before this request.
    QCOMPARE(QString::fromStdString(reqs[3].json().dump()),
             QStringLiteral(R"({"p_fcm_token":"tok-123","p_role":"Professeur","p_school_id":"%1","p_user_id":"u-prof-1"})")
                 .arg(QString::fromLatin1(test::kSchoolId)));

    // Saved, published and remembered.
    const UserSession expected{QStringLiteral("u-prof-1"), QStringLiteral("Professeur"), QString::fromLatin1(test::kSchoolId),
                               QStringLiteral("Kabila Jean"), QStringLiteral("École Un"), QStringLiteral("PROF1")};
    // Parsed back before comparing, so the test fixes the fields of the stored session and not its
    // exact JSON text.
    QCOMPARE(UserSession::fromJson(m_fx->secure->entries.value(QStringLiteral("user_session"))), expected);
    QCOMPARE(AuthNotifier::instance().session(), std::optional<UserSession>(expected));
    QCOMPARE(test::await(AccountStorageService::instance().getAccounts()), QList<UserSession>{expected});
}

void TestAuthService::pushTokenRegistration_data() {
    QTest::addColumn<int>("kind");  // 0 a token, 1 nothing, 2 empty token, 3 messaging unavailable
    QTest::addColumn<bool>("registered");
    QTest::newRow("token") << 0 << true;
    QTest::newRow("no token") << 1 << false;
    QTest::newRow("empty token") << 2 << false;
    QTest::newRow("messaging unavailable") << 3 << false;
}

// The sign-in must succeed in every row: a missing token only means that nothing is registered.
void TestAuthService::pushTokenRegistration() {
    QFETCH(int, kind);
    QFETCH(bool, registered);
    // Row 0 changes nothing and uses the token that the fixture's reset() leaves. No token and an
    // empty token are separate states, and neither may be registered.
    if (kind == 1) m_fx->push->token = std::nullopt;
    if (kind == 2) m_fx->push->token = QString();
    if (kind == 3) m_fx->push->unavailable = true;
    QCOMPARE(login(QStringLiteral("PROF1"), pw(), QStringLiteral("ECOLE1")), QStringLiteral("Professeur"));
    QCOMPARE(m_fx->lastTo("/rest/v1/rpc/save_fcm_token").has_value(), registered);
    QVERIFY(m_fx->secure->entries.contains(QStringLiteral("user_session")));
}

void TestAuthService::wipeKeepsOnlyTheKeptPreferences() {
    // The two lists together define the matching rule. firebase, com.google and failed_attempts
    // match as prefixes, so failed_attempts_old stays, while consent_accepted must match whole, so
    // consent_accepted_v2 goes.
    const QStringList kept{"consent_accepted", "firebase", "firebase_messaging_token", "com.google.fcm",
                           "failed_attempts", "failed_attempts_old", "lockout_until"};
    // Near misses: the case counts (Firebase_token), the match starts at the beginning of the key
    // (xfirebase), and the dot is a real dot (comXgoogle). The last keys have the form of offline
    // copies.
    const QStringList removed{"consent_accepted_v2", "Firebase_token", "xfirebase", "com_google", "comXgoogle",
                              "FAILED_ATTEMPTS", "lockout", "s1_u1_discipline_logs", "s1_u1_discipline_logs_date",
                              "c1_s9_activities_2025-01-06"};
    for (const QString& k : kept + removed) m_fx->prefs->entries.insert(k, PrefValue(QStringLiteral("v")));
    // One secure entry must go and the other must stay: the session is wiped, the list of saved
    // accounts is not.
    m_fx->secure->entries.insert(QStringLiteral("user_session"), QStringLiteral("{}"));
    m_fx->secure->entries.insert(QStringLiteral("saved_accounts"), QStringLiteral("[]"));
    // Published before the spy exists, so that the spy counts only what the sign-in itself
    // changes.
    AuthNotifier::instance().updateSession(UserSession{"old", "Parent", "s", "n", "e", std::nullopt});
    QSignalSpy published(&AuthNotifier::instance(), &AuthNotifier::changed);

    // A failed sign-in wipes as much as a good one.
    QVERIFY(loginFailure(QStringLiteral("PROF1"), QStringLiteral("faux"), QStringLiteral("ECOLE1")));

    // Both lists are sorted because only the set of remaining keys matters, not the order in which
    // the store returns them.
    QStringList left = m_fx->prefs->keys();
    left.sort();
    QStringList expected = kept;
    expected.sort();
    QCOMPARE(left, expected);
    QVERIFY(!m_fx->secure->entries.contains(QStringLiteral("user_session")));
    QCOMPARE(m_fx->secure->entries.value(QStringLiteral("saved_accounts")), QStringLiteral("[]"));
    // The single change is from the old session to none; the failed sign-in publishes nothing
    // after that.
    QCOMPARE(published.count(), 1);
    QVERIFY(!AuthNotifier::instance().session());
}

// Hundreds of offline copies go in one commit of the preferences file, and the kept keys stay.
void TestAuthService::wipeIsOneWrite() {
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/preferences.sqlite");
    // A store on a real SQLite file instead of the fixture's, since commits are counted on the
    // file.
    auto store = std::make_shared<SqlitePreferencesStore>(file);
    const QStringList kept{"consent_accepted", "firebase_messaging_token", "failed_attempts", "lockout_until"};
    // Filled before the counter is attached; these writes would otherwise be counted too.
    for (const QString& k : kept) store->set(k, PrefValue(QStringLiteral("v")));
    // Gives the keys s1_c0_students to s1_c299_students, none of which is on the kept list.
    for (int i = 0; i < 300; ++i)
        store->set(QStringLiteral("s1_c%1_students").arg(i), PrefValue(QStringLiteral("[{\"id\":%1}]").arg(i)));
    setPreferencesForTesting(store);
    {
        // The block ends the counter's life before the stores are swapped back.
        test::CommitCounter commits(file);
        QVERIFY(commits.attached());
        QVERIFY(loginFailure(QStringLiteral("PROF1"), QStringLiteral("faux"), QStringLiteral("ECOLE1")));
        // Removing the 300 keys one at a time, each in its own transaction, would give 300 commits
        // here.
        QCOMPARE(commits.count(), 1);
    }
    // The fixture's store is put back for the code that follows; the checks below ask the SQLite
    // store directly.
    setPreferencesForTesting(m_fx->prefs);
    QStringList left = store->keys();
    left.sort();
    QStringList expected = kept;
    expected.sort();
    QCOMPARE(left, expected);
}

void TestAuthService::failures_data() {
    QTest::addColumn<QString>("matricule");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("blocked");
    QTest::addColumn<bool>("offline");
    const QString wrong = QStringLiteral("Matricule ou mot de passe incorrect");
    const QString unexpected = QStringLiteral("Une erreur inattendue est survenue");
    QTest::newRow("unknown school code") << "PROF1" << pw() << "INCONNU" << QStringLiteral("Code établissement introuvable") << false << false;
    // The backend's own message is shown after the prefix "Erreur serveur : ", unlike failures of
    // the sign-in function, which get fixed texts.
    QTest::newRow("school lookup error") << "PROF1" << pw() << "PANNE" << QStringLiteral("Erreur serveur : base indisponible") << false << false;
    // The only row with blocked set, and so the only one that expects an error code.
    QTest::newRow("blocked account") << "BLOQ" << pw() << "ECOLE1" << QStringLiteral("Compte bloqué") << true << false;
    QTest::newRow("wrong password") << "PROF1" << "faux" << "ECOLE1" << wrong << false << false;
    QTest::newRow("unknown matricule") << "PERSONNE" << pw() << "ECOLE1" << wrong << false << false;
    // A null or empty user id is reported exactly like a wrong password; an id of the wrong type,
    // two rows below, is an unexpected error instead.
    QTest::newRow("user id null") << "NULLID" << pw() << "ECOLE1" << wrong << false << false;
    QTest::newRow("user id empty") << "EMPTYID" << pw() << "ECOLE1" << wrong << false << false;
    QTest::newRow("user id not a text") << "NUMBERID" << pw() << "ECOLE1" << unexpected << false << false;
    QTest::newRow("empty reply") << "EMPTYLIST" << pw() << "ECOLE1" << QStringLiteral("Réponse invalide du serveur") << false << false;
    QTest::newRow("null reply") << "NULLBODY" << pw() << "ECOLE1" << QStringLiteral("Réponse invalide du serveur") << false << false;
    QTest::newRow("html page") << "HTML" << pw() << "ECOLE1" << unexpected << false << false;
    QTest::newRow("network failure") << "PROF1" << pw() << "ECOLE1" << unexpected << false << true;
}

void TestAuthService::failures() {
    QFETCH(QString, matricule);
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(bool, blocked);
    QFETCH(bool, offline);
    QFETCH(QString, password);
    // Points the client at a local port where no server answers. It is done here and not in the
    // data function because init() runs again before each row.
    if (offline) BackendClient::instance().initialize(QStringLiteral("http://127.0.0.1:1"), QStringLiteral("k"));

    const auto e = loginFailure(matricule, password, code);
    QVERIFY(e);
    QCOMPARE(e->message(), message);
    // The code is absent, not empty, for every failure except a blocked account, and isBlocked()
    // has to agree with it.
    QCOMPARE(e->code(), blocked ? std::optional<QString>(QStringLiteral("BLOCKED")) : std::nullopt);
    QCOMPARE(e->isBlocked(), blocked);
    // A failed sign-in leaves no stored and no published session, and no token registration.
    QVERIFY(!m_fx->secure->entries.contains(QStringLiteral("user_session")));
    QVERIFY(!AuthNotifier::instance().session());
    QVERIFY(!m_fx->lastTo("/rest/v1/rpc/save_fcm_token"));
}

void TestAuthService::replyReadWhateverTheStatus() {
    // One row (not a list) under a 401 status: the body alone counts.
    QCOMPARE(login(QStringLiteral("OBJECT401"), pw(), QStringLiteral("ECOLE1")), QStringLiteral("Professeur"));
    // The user id comes from the body that arrived with the 401, which shows that this body was
    // really read.
    QCOMPARE(AuthNotifier::instance().session()->userId, QStringLiteral("u-object"));
}

void TestAuthService::textTrueIsNotBlocked() {
    QCOMPARE(login(QStringLiteral("TEXTTRUE"), pw(), QStringLiteral("ECOLE1")), QStringLiteral("Professeur"));
}

void TestAuthService::roleWithoutHomeStillSignsIn() {
    // The role is returned and stored as the backend sent it; login() does not refuse one for
    // being unfamiliar.
    QCOMPARE(login(QStringLiteral("ODDROLE"), pw(), QStringLiteral("ECOLE1")), QStringLiteral("Comptable"));
    QVERIFY(m_fx->secure->entries.contains(QStringLiteral("user_session")));
    QCOMPARE(AuthNotifier::instance().session()->role, QStringLiteral("Comptable"));
}

void TestAuthService::sessionSaveTimesOutAndLateWriteIsTakenBack() {
    // In place before the sign-in starts, so that the 10 s save limit runs on the fake clock and
    // the test need not wait.
    test::FakeClockScope clock(test::utc(2025, 3, 3, 9, 0));
    QCoreApplication::processEvents();
    m_fx->secure->slowKey = QStringLiteral("user_session");
    // The write takes 15 s against a limit of 10 s, so it is still pending when the sign-in gives
    // up and lands 5 s later.
    m_fx->secure->slowWriteMs = 15000;

    std::optional<AuthException> failure;
    bool done = false;
    // A coroutine instead of the login() helper, because the test must advance the clock while the
    // sign-in is pending. The lambda has a name because its captures live in the lambda object,
    // which must still exist whenever the coroutine resumes.
    auto run = [&]() -> QCoro::Task<> {
        try {
            auto login = AuthService::instance().login(QStringLiteral("PROF1"), pw(), QStringLiteral("ECOLE1"));
            co_await std::move(login);
        } catch (const AuthException& e) {
            failure = e;
        }
        done = true;
    };
    auto task = run();
    // The clock moves only after the write has begun; otherwise the limit might not be running
    // yet.
    QVERIFY(test::waitUntil([&] { return m_fx->secure->slowWritesStarted == 1; }));
    // 9999 ms must change nothing and the next 1 ms reaches 10000 ms, which fixes the limit
    // exactly.
    test::advanceClock(9999ms);
    QVERIFY(!done);
    test::advanceClock(1ms);
    QVERIFY(test::waitUntil([&] { return done; }));
    QVERIFY(failure);
    QCOMPARE(failure->message(), QStringLiteral("Timeout : la session n'a pas pu être sauvegardée (10s)"));
    QVERIFY(!AuthNotifier::instance().session());
    QVERIFY(!m_fx->lastTo("/rest/v1/rpc/save_fcm_token"));

    // The write lands later: it must not leave a session behind the failed sign-in.
    test::advanceClock(5000ms);
    // Waits first for the late write to land. The entry is also absent before that moment, so
    // checking only for its absence could pass too early.
    QVERIFY(test::waitUntil([&] { return m_fx->secure->writeCount >= 1; }));
    QVERIFY(test::waitUntil([&] { return !m_fx->secure->entries.contains(QStringLiteral("user_session")); }));
    QVERIFY(!test::await(SessionService::instance().get()));
}

void TestAuthService::sessionSaveFails() {
    // A write that fails outright has its own message, different from the one for a write that
    // takes too long.
    m_fx->secure->failSessionWrite = true;
    const auto e = loginFailure(QStringLiteral("PROF1"), pw(), QStringLiteral("ECOLE1"));
    QVERIFY(e);
    QCOMPARE(e->message(), QStringLiteral("Erreur lors de la sauvegarde de la session"));
    QVERIFY(!AuthNotifier::instance().session());
}

void TestAuthService::failureAfterSaveTakesTheSessionBack() {
    // Remembering the account reads the list first; a failing read stops it after the session was saved.
    m_fx->secure->failReads = true;
    QSignalSpy published(&AuthNotifier::instance(), &AuthNotifier::changed);
    const auto e = loginFailure(QStringLiteral("PROF1"), pw(), QStringLiteral("ECOLE1"));
    QVERIFY(e);
    // The store's read error is not shown to the user; it becomes the general message.
    QCOMPARE(e->message(), QStringLiteral("Une erreur inattendue est survenue"));
    QVERIFY(m_fx->secure->writeCount >= 1);  // the session had been written
    // Looks into the entries directly, since reads through the store are set to fail.
    QVERIFY(!m_fx->secure->entries.contains(QStringLiteral("user_session")));
    QVERIFY(!AuthNotifier::instance().session());
    QCOMPARE(published.count(), 3);  // wipe, the new session, then none again
}

void TestAuthService::sameUserTwiceKeepsOneAccount() {
    login(QStringLiteral("PROF1"), pw(), QStringLiteral("ECOLE1"));
    // The second sign-in wipes the session but not saved_accounts, so it meets the account of the
    // first one and must not add it again.
    login(QStringLiteral("PROF1"), pw(), QStringLiteral("ECOLE1"));
    QCOMPARE(test::await(AccountStorageService::instance().getAccounts()).size(), 1);
}

void TestAuthService::logoutKeepsAccountsAndPreferences() {
    login(QStringLiteral("PROF1"), pw(), QStringLiteral("ECOLE1"));
    // A key of the same kind is removed by a sign-in, as wipeKeepsOnlyTheKeptPreferences() shows;
    // logging out must leave it.
    m_fx->prefs->entries.insert(QStringLiteral("s_u_discipline_logs"), PrefValue(QStringLiteral("[]")));
    // Forgets the requests of the sign-in, so that an empty list below means logout() sent none.
    m_fx->backend.clearRequests();
    test::await(AuthService::instance().logout());
    QVERIFY(!m_fx->secure->entries.contains(QStringLiteral("user_session")));
    QVERIFY(m_fx->secure->entries.contains(QStringLiteral("saved_accounts")));
    QVERIFY(m_fx->prefs->entries.contains(QStringLiteral("s_u_discipline_logs")));
    QVERIFY(!AuthNotifier::instance().session());
    QVERIFY(m_fx->requests().empty());  // no sign-out of the backend

    // A session that cannot be removed is reported to the caller as the store's own error, not
    // wrapped in an AuthException.
    m_fx->secure->failRemoves = true;
    QVERIFY_THROWS_EXCEPTION(SecureStoreError, test::await(AuthService::instance().logout()));
}

void TestAuthService::passwordNeverLeaks() {
    // The list collects messages from all tests in the run; clearing it limits the search to the
    // three sign-ins below.
    capturedLog().clear();
    login(QStringLiteral("PROF1"), pw(), QStringLiteral("ECOLE1"));
    // A success, an unreadable reply and a lost connection take different paths through the error
    // handling, and each could copy request data into a message.
    QVERIFY(loginFailure(QStringLiteral("HTML"), pw(), QStringLiteral("ECOLE1")));
    BackendClient::instance().initialize(QStringLiteral("http://127.0.0.1:1"), QStringLiteral("k"));
    const auto offline = loginFailure(QStringLiteral("PROF1"), pw(), QStringLiteral("ECOLE1"));
    QVERIFY(offline);

    // Trimmed, so that a copy which lost its outer spaces is found as well.
    const QString secret = pw().trimmed();
    QVERIFY(!offline->message().contains(secret));
    for (const QString& line : capturedLog()) QVERIFY2(!line.contains(secret), qPrintable(line));
    for (auto it = m_fx->prefs->entries.cbegin(); it != m_fx->prefs->entries.cend(); ++it) {
        QVERIFY(!it.key().contains(secret));
        // Preferences hold values of several types; only those stored as text are searched, while
        // every key is.
        if (const auto* text = std::get_if<QString>(&it.value())) QVERIFY(!text->contains(secret));
    }
    for (auto it = m_fx->secure->entries.cbegin(); it != m_fx->secure->entries.cend(); ++it)
        QVERIFY2(!it.value().contains(secret), qPrintable(it.key()));
    // Only the sign-in function's body carries it.
    for (const auto& r : m_fx->requests()) {
        // The one request that has to carry the password. All others are searched in body, query
        // and header values.
        if (r.path == "/functions/v1/login") continue;
        QVERIFY2(QString::fromStdString(r.body + r.query).indexOf(secret) < 0, r.path.c_str());
        for (const auto& [name, value] : r.headers) QVERIFY(QString::fromStdString(value).indexOf(secret) < 0);
    }
}

QTEST_GUILESS_MAIN(TestAuthService)
#include "tst_auth_service.moc"
