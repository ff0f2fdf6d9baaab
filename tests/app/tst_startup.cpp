/*
 * Runs Startup::run against a local backend and in-memory doubles, then checks what it leaves
 * behind: the published session, the requests sent, the calls to messaging and the reads of the
 * secure store. The tests fix an order of steps: environment file, backend client, session,
 * messaging. A step that fails holds back the later ones but keeps what was done before. The
 * services are process-wide singletons, so init() gives them fresh doubles, and a test that
 * installs another preferences store puts the usual one back.
 */
#include "config/env_file.h"
#include "platform/backend_client.h"
#include "platform/preferences_store.h"
#include "platform/push_messaging.h"
#include "platform/secure_store.h"
#include "services/account_storage_service.h"
#include "services/auth_notifier.h"
#include "services/secure_storage_service.h"
#include "services/session_service.h"
#include "startup/startup.h"
#include "support/await.h"
#include "support/in_memory_preferences_store.h"
#include "support/in_memory_secure_store.h"
#include "support/messaging_double.h"
#include "support/test_support.h"

#include "dev_backend.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <cstdio>
#include <unistd.h>

using namespace tavrin;

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

using FakeMessaging = test::MessagingDouble;

// The session as it lies in the secure store under "user_session". The token test expects its
// userId, role and schoolId again in the request body.
const QString kSession =
    QStringLiteral(R"({"userId":"u1","role":"Professeur","schoolId":"s1","fullName":"Jean K","schoolName":"École","matricule":"P1"})");

}  // namespace

class TestStartup : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    dev::DevBackend m_backend;
    // The tests share ownership of these doubles with the services, so they can fill them before a
    // start and inspect them afterwards.
    std::shared_ptr<InMemorySecureStore> m_secure;
    std::shared_ptr<InMemoryPreferencesStore> m_prefs;
    std::shared_ptr<FakeMessaging> m_messaging;

    QString writeEnv(const QByteArray& text) {
        const QString path = m_dir.filePath(QStringLiteral(".env"));
        QFile f(path);
        // Each call overwrites the same .env, so only the last text written counts.
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text);
        return path;
    }
    // A complete environment that points at the local backend. It needs the backend's address, so
    // it is called only after initTestCase has started it.
    QString goodEnv() {
        return writeEnv("SUPABASE_URL=" + QByteArray::fromStdString(m_backend.baseUrl()) +
                        "\nSUPABASE_ANON_KEY=public-key\nFIREBASE_API_KEY_WINDOWS=k\n");
    }

private Q_SLOTS:
    void initTestCase() {
        test::isolateAppFolders();
        m_backend.setScenario({{"procedures", {{"save_fcm_token", {{"status", 200}, {"body", nullptr}}}}}});
        m_backend.start();
    }

    // QTest runs this before each test function and again before each data row, so no row sees the
    // entries, counters or requests of the one before.
    void init() {
        Env::resetForTesting();
        m_backend.clearRequests();
        m_secure = std::make_shared<InMemorySecureStore>();
        m_secure->entries.insert(QStringLiteral("user_session"), kSession);
        SecureStorageService::instance().setStoreForTesting(m_secure);
        m_prefs = std::make_shared<InMemoryPreferencesStore>();
        setPreferencesForTesting(m_prefs);
        m_messaging = std::make_shared<FakeMessaging>();
        PushMessaging::setForTesting(m_messaging);
        // Tests read the session to learn whether this start published one; a session left from an
        // earlier test would hide a failure.
        AuthNotifier::instance().updateSession(std::nullopt);
    }

    void missingOrEmptyEnvironmentStopsEverything_data() {
        QTest::addColumn<bool>("create");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("missing") << false << QByteArray();
        QTest::newRow("empty") << true << QByteArray();
        // A file with nothing but blanks and line breaks counts as empty.
        QTest::newRow("blank lines only") << true << QByteArray("\n  \n");
    }
    void missingOrEmptyEnvironmentStopsEverything() {
        QFETCH(bool, create);
        QFETCH(QByteArray, text);
        // A name of its own for the missing file, because .env may still be there from an earlier
        // test.
        const QString path = create ? writeEnv(text) : m_dir.filePath(QStringLiteral("absent.env"));
        QSignalSpy published(&AuthNotifier::instance(), &AuthNotifier::changed);
        const StartupResult r = test::await(Startup::run(path));
        QVERIFY(!r.started);
        QVERIFY(!r.error.isEmpty());
        // The start stops before any later step: nothing is published, no permission is asked and
        // no request is sent.
        QCOMPARE(published.count(), 0);
        QCOMPARE(m_messaging->permissionRequests, 0);
        QVERIFY(m_backend.requests().empty());
    }

    void consentFlagIsRead() {
        m_prefs->entries.insert(QStringLiteral("consent_accepted"), true);
        QVERIFY(test::await(Startup::run(goodEnv())).consentAccepted);
        // A missing flag reads as consent not given.
        m_prefs->entries.remove(QStringLiteral("consent_accepted"));
        QVERIFY(!test::await(Startup::run(goodEnv())).consentAccepted);
    }

    void backendClientFailurePublishesNothingAndSkipsMessaging() {
        // The file has entries, so the environment step passes and the empty address makes the
        // client step fail. The app still counts as started, but without a session, although the
        // secure store holds one.
        const QString path = writeEnv("SUPABASE_URL=\nSUPABASE_ANON_KEY=k\n");
        QSignalSpy published(&AuthNotifier::instance(), &AuthNotifier::changed);
        const StartupResult r = test::await(Startup::run(path));
        QVERIFY(r.started);
        QCOMPARE(published.count(), 0);
        QVERIFY(!AuthNotifier::instance().session());
        QCOMPARE(m_messaging->initialisations, 0);
        QCOMPARE(m_messaging->permissionRequests, 0);
    }

    void messagingFailureKeepsThePublishedSession() {
        m_messaging->failPermission = true;
        const StartupResult r = test::await(Startup::run(goodEnv()));
        QVERIFY(r.started);
        QVERIFY(AuthNotifier::instance().session());
        QCOMPARE(AuthNotifier::instance().session()->userId, QStringLiteral("u1"));
        // Permission was asked for once and failed. The session had been published by then and
        // stays; no token is sent.
        QCOMPARE(m_messaging->permissionRequests, 1);
        QVERIFY(m_backend.procedures().empty());
    }

    // The desktop client fails its first request: no token is registered and the app carries on.
    void desktopMessagingFailsQuietly() {
        PushMessaging::setForTesting(std::make_shared<DesktopPushMessaging>());
        const StartupResult r = test::await(Startup::run(goodEnv()));
        QVERIFY(r.started);
        QVERIFY(AuthNotifier::instance().session());
        QVERIFY(m_backend.procedures().empty());
    }

    void tokenIsRegisteredWithoutContextStep() {
        QVERIFY(test::await(Startup::run(goodEnv())).started);
        // The whole list is compared, so an extra procedure call before or after this one would
        // fail the test.
        QCOMPARE(m_backend.procedures(), std::vector<std::string>{"save_fcm_token"});
        const auto body = m_backend.requests().front().json();
        // Compared as text, with the keys in alphabetical order and no spaces, as dump() writes
        // them. The token tok-1 comes from the messaging double, the other three values from
        // kSession.
        QCOMPARE(QString::fromStdString(body.dump()),
                 QStringLiteral(R"({"p_fcm_token":"tok-1","p_role":"Professeur","p_school_id":"s1","p_user_id":"u1"})"));

        // A refreshed token is registered again, for the stored session.
        m_backend.clearRequests();
        Q_EMIT m_messaging->tokenRefreshed(QStringLiteral("tok-2"));
        // The request follows the signal asynchronously, so this waits with the event loop running
        // until it has arrived.
        QTRY_COMPARE(m_backend.procedures().size(), size_t(1));
        QCOMPARE(QString::fromStdString(m_backend.requests().front().json()["p_fcm_token"].get<std::string>()),
                 QStringLiteral("tok-2"));
    }

    void emptyOrMissingTokenIsNotRegistered_data() {
        QTest::addColumn<std::optional<QString>>("token");
        // An optional that holds an empty text is not the same as an empty optional. Both must
        // send nothing, and both leave the session published.
        QTest::newRow("empty") << std::optional<QString>(QString());
        QTest::newRow("nothing") << std::optional<QString>();
    }
    void emptyOrMissingTokenIsNotRegistered() {
        QFETCH(std::optional<QString>, token);
        m_messaging->token = token;
        QVERIFY(test::await(Startup::run(goodEnv())).started);
        QVERIFY(AuthNotifier::instance().session());
        QVERIFY(m_backend.procedures().empty());
    }

    // An address that is neither https nor on a loopback address is used, with one warning line on standard
    // error.
    void plainBackendAddressIsWarnedOf_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("warned");
        QTest::newRow("the stand-in on 127.0.0.1") << QString::fromStdString(m_backend.baseUrl()) << false;
        QTest::newRow("elsewhere in 127.0.0.0/8") << QStringLiteral("http://127.8.9.10:9") << false;
        QTest::newRow("localhost") << QStringLiteral("http://localhost:9") << false;
        QTest::newRow("::1") << QStringLiteral("http://[::1]:9") << false;
        QTest::newRow("https") << QStringLiteral("https://projet.example.co") << false;
        QTest::newRow("http on a name") << QStringLiteral("http://projet.example.co") << true;
        // The scheme is recognised whatever its case.
        QTest::newRow("http in capitals") << QStringLiteral("HTTP://PROJET.EXAMPLE.CO") << true;
        QTest::newRow("http on the local network") << QStringLiteral("http://192.168.1.20:54321") << true;
        QTest::newRow("http on an IPv6 address") << QStringLiteral("http://[2001:db8::1]:9") << true;
        // The host has to be compared as a whole: a test of its beginning would take this name for
        // localhost.
        QTest::newRow("a name that starts like localhost") << QStringLiteral("http://localhost.example.co") << true;
    }
    void plainBackendAddressIsWarnedOf() {
        QFETCH(QString, url);
        QFETCH(bool, warned);
        m_messaging->token = std::nullopt;  // nothing is sent to the address
        const QString path = writeEnv("SUPABASE_URL=" + url.toUtf8() + "\nSUPABASE_ANON_KEY=public-key\n");
        QTemporaryFile captured;
        QVERIFY(captured.open());
        // Empties the buffer first, so that earlier output goes to the real standard error and not
        // into the captured file.
        std::fflush(stderr);
        // Redirecting descriptor 2 itself catches the warning however it is written. No check
        // stands between here and the restoring calls, since a failing QVERIFY returns at once and
        // would leave standard error redirected.
        const int saved = ::dup(2);
        ::dup2(captured.handle(), 2);
        const StartupResult r = test::await(Startup::run(path));
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
        QVERIFY(r.started);
        QCOMPARE(BackendClient::instance().url(), url);
        // The duplicated descriptor shares its file position with this file, so after the writing
        // it stands at the end and must go back to the start.
        captured.seek(0);
        QStringList lines;
        for (const QByteArray& line : captured.readAll().split('\n'))
            if (line.contains("is not https")) lines << QString::fromUtf8(line);
        QCOMPARE(lines.size(), warned ? 1 : 0);
        if (warned) QVERIFY2(lines.front().contains(QUrl(url).toString()), qPrintable(lines.front()));
    }

    // The keyring is asked for the session and the remembered accounts unless the app's store says it holds
    // none of them: a store made by this launch (the keyring's entries then belong to no data folder of this
    // device). A store kept from before, one moved aside as damaged, or one kept in memory asks the keyring.
    void keyringIsAskedUnlessTheStoreSaysItHoldsNothing_data() {
        QTest::addColumn<QByteArray>("fileBefore");  // "-": the app's store is kept in memory
        QTest::addColumn<bool>("asked");
        QTest::newRow("store made by this launch") << QByteArray() << false;
        QTest::newRow("store kept from before") << QByteArray("kept") << true;
        QTest::newRow("damaged store moved aside") << QByteArray("not a database at all") << true;
        QTest::newRow("store in memory") << QByteArray("-") << true;
    }
    void keyringIsAskedUnlessTheStoreSaysItHoldsNothing() {
        QFETCH(QByteArray, fileBefore);
        QFETCH(bool, asked);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("preferences.sqlite"));
        if (fileBefore == "kept") {
            // The temporary store is closed at the end of this statement, so the start finds a
            // valid file made earlier, without a list of keyring entries.
            SqlitePreferencesStore(path).set(QStringLiteral("consent_accepted"), true);
        } else if (!fileBefore.isEmpty() && fileBefore != "-") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(fileBefore);
        }
        std::shared_ptr<SqlitePreferencesStore> store;
        // For "-" the in-memory store from init() stays in use and the pointer stays null. For an
        // empty text no file exists yet, so this constructor makes it.
        if (fileBefore != "-") setPreferencesForTesting(store = std::make_shared<SqlitePreferencesStore>(path));
        setStoreTroubleHandler([](StoreTrouble) {});

        QVERIFY(test::await(Startup::run(goodEnv())).started);
        // Asked before the read count is checked, so the lookup of the remembered accounts is held
        // to the same rule as that of the session.
        const bool accounts = test::await(AccountStorageService::instance().hasAccounts());
        setStoreTroubleHandler(nullptr);
        QCOMPARE(m_secure->readCount > 0, asked);
        // init() puts a session in the secure store for every row. In the row of the new store it
        // is there too, but stays unread and unpublished.
        QCOMPARE(AuthNotifier::instance().session().has_value(), asked);
        QVERIFY(!accounts);
        // The list under indexKey tells the cases apart: a store made by this launch has one, so
        // nothing needs asking; a kept or damaged one has none, so the keyring is asked.
        if (store) QCOMPARE(store->getStringList(SecureStorageService::indexKey).has_value(), !asked);
        // Lets go of the store on the file before the temporary folder is deleted.
        setPreferencesForTesting(m_prefs);
    }

    // The launches after the first: a session saved at sign-in is found at the next start, and once it is
    // deleted at sign-out, the next start asks the keyring for nothing again.
    void keyringListFollowsTheSessionAcrossLaunches() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("preferences.sqlite"));
        m_secure->entries.clear();
        // Imitates a new process: the store is opened again from the same file, the published
        // session is dropped and the read count starts at zero. The file and the secure store's
        // entries carry over.
        auto launch = [&] {
            setPreferencesForTesting(std::make_shared<SqlitePreferencesStore>(path));
            SecureStorageService::instance().setStoreForTesting(m_secure);
            AuthNotifier::instance().updateSession(std::nullopt);
            m_secure->readCount = 0;
            return test::await(Startup::run(goodEnv())).started;
        };
        QVERIFY(launch());
        QCOMPARE(m_secure->readCount, 0);
        test::await(SessionService::instance().save(UserSession::fromJson(kSession)));

        QVERIFY(launch());
        QVERIFY(m_secure->readCount > 0);
        QCOMPARE(AuthNotifier::instance().session()->userId, QStringLiteral("u1"));
        test::await(SessionService::instance().clear());
        QVERIFY(!m_secure->entries.contains(QStringLiteral("user_session")));

        // The file is now kept from before, yet nothing is read: unlike the "kept" row above, it
        // has a list, and the sign-out took the session off it.
        QVERIFY(launch());
        QCOMPARE(m_secure->readCount, 0);
        QVERIFY(!AuthNotifier::instance().session());
        setPreferencesForTesting(m_prefs);
    }

    // Without a session there is no user to register a token for, even though the messaging double
    // has one to give.
    void noStoredSessionRegistersNoToken() {
        m_secure->entries.clear();
        QVERIFY(test::await(Startup::run(goodEnv())).started);
        QVERIFY(!AuthNotifier::instance().session());
        QVERIFY(m_backend.procedures().empty());
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
