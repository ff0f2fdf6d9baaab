/*
 * Exercises the keyring-backed store first directly, then through the session and account services
 * that sit on top of it. The set-up picks a service name, builds one shared store and probes it
 * with a write before the other tests depend on it. Keys that reach the keyring are collected as
 * they are written, so the clean-up can remove them at the end. The locked case needs two
 * processes: one test starts this same program on a private bus with a private keyring, and the
 * child runs only the test that locks it.
 */
#include "platform/secure_store.h"
#include "services/account_storage_service.h"
#include "services/secure_storage_service.h"
#include "services/session_service.h"
#include "services/task_wait.h"

#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QProcess>
#include <QTest>
#include <QTemporaryDir>
#include <QUuid>

using namespace tavrin;

// Over the real Secret Service keyring (the tests run inside scripts/with-session). Each run uses a service
// name of its own so that parallel test programs never share entries.
class TestSecureStore : public QObject {
    Q_OBJECT
private:
    QString m_service = QStringLiteral("tavrinapp_ostra_test_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    std::shared_ptr<KeychainSecureStore> m_store;
    QStringList m_written;

    // The key is recorded before the write, so the clean-up also tries keys whose write threw. A
    // key put twice is listed twice, which is harmless because removing an absent entry succeeds.
    void put(const QString& key, const QString& value) {
        m_written << key;
        test::wait(m_store->write(key, value));
    }

private Q_SLOTS:
    void initTestCase() {
        // The child has a keyring to itself, so it can use a fixed service name without meeting
        // entries of a parallel run. The name must be settled before the store is built from it.
        if (qEnvironmentVariableIsSet("TAVRIN_LOCKED_KEYRING_CHILD")) m_service = QStringLiteral("tavrinapp_ostra");
        m_store = std::make_shared<KeychainSecureStore>(m_service);
        // Without a keyring there is nothing to test here; inside the test session there must be one.
        try {
            put(QStringLiteral("probe"), QStringLiteral("p"));
        } catch (const SecureStoreError& e) {
            // Failing or skipping here, in the set-up, keeps the test functions from running at
            // all.
            if (qEnvironmentVariableIsSet("TAVRIN_IN_SESSION")) QFAIL(e.what());
            QSKIP("no Secret Service keyring (run inside scripts/with-session)");
        }
    }
    void cleanupTestCase() {
        for (const QString& k : m_written) {
            // Each removal has its own try, so one failure does not leave the later keys behind.
            // In the child the keyring is locked by now and removals may throw; that must not fail
            // the run.
            try {
                test::wait(m_store->remove(k));
            } catch (const SecureStoreError&) {
            }
        }
        SecureStorageService::instance().setStoreForTesting(nullptr);
    }

    void writeReadOverwriteDelete_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << QStringLiteral("abc");
        QTest::newRow("accents and quotes") << QStringLiteral("{\"fullName\":\"Élodie N\u2019Goma l\'aînée\",\"x\":\"\\u00e9\"}");
        // An empty value is still an entry: the read must say Found with an empty string, not
        // NotFound.
        QTest::newRow("empty") << QString();
        QTest::newRow("large (many accounts)") << QString(200000, u'x');
    }
    void writeReadOverwriteDelete() {
        QFETCH(QString, value);
        // Each row gets its own key from its tag, for example "accents and quotes" gives
        // k_accents_and_quotes.
        const QString key = QStringLiteral("k_") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_');
        // This first value makes the next put an overwrite; if the old entry won, the read would
        // return "first".
        put(key, QStringLiteral("first"));
        put(key, value);
        auto r = test::wait(m_store->read(key));
        QCOMPARE(r.status, SecureReadResult::Status::Found);
        QCOMPARE(r.value, value);
        test::wait(m_store->remove(key));
        QCOMPARE(test::wait(m_store->read(key)).status, SecureReadResult::Status::NotFound);
        test::wait(m_store->remove(key));  // deleting an absent entry succeeds
    }

    void keysAndServicesAreSeparate() {
        put(QStringLiteral("a"), QStringLiteral("1"));
        put(QStringLiteral("b"), QStringLiteral("2"));
        QCOMPARE(test::wait(m_store->read(QStringLiteral("a"))).value, QStringLiteral("1"));
        // Key "a" still exists under m_service at this point, so NotFound here shows that the
        // service name is part of an entry's identity.
        KeychainSecureStore other(m_service + QStringLiteral("_other"));
        QCOMPARE(test::wait(other.read(QStringLiteral("a"))).status, SecureReadResult::Status::NotFound);
    }

    // The services over the real keyring: session and remembered accounts survive a fresh store object.
    void servicesOverTheKeyring() {
        SecureStorageService::instance().setStoreForTesting(m_store);
        // The services write these keys themselves without going through put(), so they are
        // registered for the clean-up by hand.
        m_written << SessionService::key << AccountStorageService::key;
        const UserSession a{QStringLiteral("u1"), QStringLiteral("Parent"), QStringLiteral("s1"), QStringLiteral("Ada"),
                            QStringLiteral("École"), std::nullopt};
        const UserSession b{QStringLiteral("u1"), QStringLiteral("Parent"), QStringLiteral("s2"), QStringLiteral("Ada"),
                            QStringLiteral("Lycée"), QStringLiteral("M2")};
        test::wait(SessionService::instance().save(a));
        test::wait(AccountStorageService::instance().saveAccount(a));
        test::wait(AccountStorageService::instance().saveAccount(b));
        // Saving a again must replace its entry in place. The saves a, b, a therefore give the
        // list {a, b}, neither {b, a} nor {a, b, a}. Both share u1 and differ in s1 and s2, so the
        // user id alone does not identify an account.
        test::wait(AccountStorageService::instance().saveAccount(a));

        // A second store object with the same service name holds nothing from the writes above, so
        // what it returns has to come from the keyring.
        SecureStorageService::instance().setStoreForTesting(std::make_shared<KeychainSecureStore>(m_service));
        QCOMPARE(test::wait(SessionService::instance().get()), std::optional<UserSession>(a));
        QCOMPARE(test::wait(AccountStorageService::instance().getAccounts()), (QList<UserSession>{a, b}));
        // Reads the raw entry beneath the service, pinning the stored text to the encoder's
        // output.
        QCOMPARE(test::wait(m_store->read(AccountStorageService::key)).value,
                 AccountStorageService::encodeAccounts({a, b}));
        test::wait(AccountStorageService::instance().removeAccount(QStringLiteral("u1"), QStringLiteral("s1")));
        QCOMPARE(test::wait(AccountStorageService::instance().getAccounts()), (QList<UserSession>{b}));
        test::wait(SessionService::instance().clear());
        QCOMPARE(test::wait(SessionService::instance().get()), std::nullopt);
    }

    // A locked keyring (here: locked in a private session of its own, so that other test programs keep theirs)
    // reads as a failed read (the session reads as none), and the remembered accounts are never rewritten from
    // it: even when the keyring would take the write (unlocked at its prompt), nothing is written.
    void lockedKeyringNeverErasesAccounts() {
        // Keeps a child from starting a child of its own.
        if (qEnvironmentVariableIsSet("TAVRIN_LOCKED_KEYRING_CHILD")) QSKIP("runs in the parent only");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // dbus-run-session sets the address of its new bus; the parent's is dropped so that
        // nothing in the child can reach the parent's keyring.
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.remove(QStringLiteral("DISPLAY"));  // no display: an unlock prompt fails at once instead of waiting
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("TAVRIN_LOCKED_KEYRING_CHILD"), QStringLiteral("1"));
        // A keyring of its own: fresh home and runtime folders.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        env.insert(QStringLiteral("HOME"), m_runtime.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_runtime.path() + QStringLiteral("/data"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The shell pipes a password to the daemon, which unlocks the keyring with it. The program
        // path is passed as $0, and exec replaces the shell with it, so the test's exit code
        // becomes the shell's.
        child.start(QStringLiteral("dbus-run-session"),
                    {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                     QStringLiteral("printf child | gnome-keyring-daemon --unlock --components=secrets --daemonize "
                                    ">/dev/null 2>&1; exec \"$0\" lockedChild"),
                     QCoreApplication::applicationFilePath()});
        const bool ended = child.waitForFinished(90000);
        if (!ended) child.kill();
        // After a kill this waits for the process to be gone, so the output read next is complete;
        // after a normal end it returns at once.
        child.waitForFinished();
        const QByteArray out = child.readAll();
        QVERIFY2(ended, out.constData());
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, out.constData());
        // A skipped test also exits with 0, so the exit code alone would accept a child that found
        // no keyring. Only the PASS line proves that the locked checks ran.
        QVERIFY2(out.contains("PASS   : TestSecureStore::lockedChild()"), out.constData());
    }

    void lockedChild() {
        if (!qEnvironmentVariableIsSet("TAVRIN_LOCKED_KEYRING_CHILD")) QSKIP("runs in its own session only");
        SecureStorageService::instance().setStoreForTesting(m_store);
        auto& accounts = AccountStorageService::instance();
        const UserSession a{QStringLiteral("u1"), QStringLiteral("Parent"), QStringLiteral("s1"), QStringLiteral("Ada"),
                            QStringLiteral("École"), std::nullopt};
        const UserSession b{QStringLiteral("u2"), QStringLiteral("Parent"), QStringLiteral("s1"), QStringLiteral("Bo"),
                            QStringLiteral("École"), std::nullopt};
        // Both accounts are stored while the keyring is still unlocked, so there is something to
        // lose once it is locked.
        test::wait(accounts.saveAccount(a));
        test::wait(accounts.saveAccount(b));

        // Talks to the keyring service directly over the session bus, which in the child is the
        // private one.
        QDBusInterface service(QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
                               QStringLiteral("org.freedesktop.Secret.Service"));
        QVERIFY(service.isValid());
        QDBusMessage reply = service.call(QStringLiteral("Lock"),
                                          QVariant::fromValue(QList<QDBusObjectPath>{
                                              QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/collection/login"))}));
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));

        const auto r = test::wait(SecureStorageService::instance().readChecked(AccountStorageService::key));
        // Not "not found": the accounts could not be read, which stops any rewrite of them.
        QCOMPARE(int(r.status), int(SecureReadResult::Status::Failed));
        // A failed read looks like an empty list to this caller. Saving on top of that list would
        // drop a and b, so the two changes below must throw instead.
        QVERIFY(test::wait(accounts.getAccounts()).isEmpty());
        QVERIFY_THROWS_EXCEPTION(SecureStoreError, test::wait(accounts.saveAccount(b)));
        QVERIFY_THROWS_EXCEPTION(SecureStoreError,
                                 test::wait(accounts.removeAccount(QStringLiteral("u1"), QStringLiteral("s1"))));
    }

private:
    // Holds the child's home, runtime and data folders. As a member it outlives the child process
    // and is deleted with the test object.
    QTemporaryDir m_runtime;
};

// The child has no display, so the program must start with a core application only; that still
// provides the event loop.
QTEST_GUILESS_MAIN(TestSecureStore)
#include "tst_secure_store.moc"
