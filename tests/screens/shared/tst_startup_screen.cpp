/*
 * Runs the startup screen's state object under a fake clock and checks which route the router
 * holds once the splash has left. A data row fills the in-memory store, then the clock is advanced
 * to one millisecond before a deadline and over it, so both the time and the destination are
 * checked. The storage service, the router and the auth notifier are singletons shared by the
 * cases, so init resets them before a splash is made. A second test destroys the splash midway and
 * expects the location to stay empty.
 */
#include "support/await.h"
#include "platform/secure_store.h"
#include "routing/router.h"
#include "screens/shared/startup_screen.h"
#include "services/auth_notifier.h"
#include "services/secure_storage_service.h"
#include "support/in_memory_secure_store.h"
#include "support/test_support.h"

#include <QSignalSpy>
#include <QTest>

using namespace tavrin;
using namespace std::chrono_literals;

namespace {
const QString kAccount =
    QStringLiteral(R"({"userId":"u1","role":"Caissier","schoolId":"s1","fullName":"Awa M","schoolName":"Lycée","matricule":null})");
const QString kSession =
    QStringLiteral(R"({"userId":"u2","role":"Professeur","schoolId":"s1","fullName":"Jean K","schoolName":"Lycée","matricule":"P1"})");
// Well-formed JSON whose userId is empty, to tell a session without a user from one that can't be
// parsed.
const QString kSessionNoUser =
    QStringLiteral(R"({"userId":"","role":"Professeur","schoolId":"s1","fullName":"Jean K","schoolName":"Lycée","matricule":"P1"})");
}  // namespace

class TestStartupScreen : public QObject {
    Q_OBJECT
    std::shared_ptr<InMemorySecureStore> m_store;

private Q_SLOTS:
    // QtTest calls this before each data row too, so entries and read counts from one row don't
    // reach the next.
    void init() {
        m_store = std::make_shared<InMemorySecureStore>();
        SecureStorageService::instance().setStoreForTesting(m_store);
        Router::instance().resetForTesting();
        AuthNotifier::instance().updateSession(std::nullopt);
    }

    // The splash waits 2 s, fades out for 400 ms, then leaves; where to depends on what is stored.
    void leavesAfterTheWaitAndTheFade_data() {
        QTest::addColumn<QString>("accounts");  // the "saved_accounts" entry; empty: absent
        QTest::addColumn<QString>("session");   // the "user_session" entry; empty: absent
        QTest::addColumn<QString>("expected");
        const QString list = QLatin1Char('[') + kAccount + QLatin1Char(']');
        QTest::newRow("remembered accounts") << list << QString() << "/account-selection";
        QTest::newRow("accounts and a session") << list << kSession << "/account-selection";
        QTest::newRow("session with a user id, no accounts") << QString() << kSession << "/account-selection";
        // The key is present here but its list has no account, so the session decides.
        QTest::newRow("session with a user id, empty list") << QStringLiteral("[]") << kSession << "/account-selection";
        QTest::newRow("nothing stored") << QString() << QString() << "/auth/login";
        QTest::newRow("session with an empty user id") << QString() << kSessionNoUser << "/auth/login";
        QTest::newRow("damaged session") << QString() << QStringLiteral("{not json") << "/auth/login";
        QTest::newRow("damaged list, no session") << QStringLiteral("[{\"userId\":1}]") << QString() << "/auth/login";
    }
    void leavesAfterTheWaitAndTheFade() {
        QFETCH(QString, accounts);
        QFETCH(QString, session);
        QFETCH(QString, expected);
        // An empty column leaves the key out, so the row tests a missing entry and not an empty
        // string.
        if (!accounts.isEmpty()) m_store->entries.insert(QStringLiteral("saved_accounts"), accounts);
        if (!session.isEmpty()) m_store->entries.insert(QStringLiteral("user_session"), session);

        // Faked before start(), so that the splash's waits follow advanceClock and not real time.
        test::FakeClockScope clock(test::utc(2024, 3, 4, 8));
        Router& router = Router::instance();
        StartupScreenState splash;
        QSignalSpy exiting(&splash, &StartupScreenState::isExitingChanged);
        splash.start();
        splash.start();  // a second start adds nothing

        test::advanceClock(1999ms);
        QVERIFY(!splash.isExiting());
        // Storage is not read before the wait ends.
        QVERIFY(m_store->readCount == 0);

        test::advanceClock(1ms);
        QVERIFY(splash.isExiting());
        QCOMPARE(exiting.count(), 1);
        QCOMPARE(router.location(), QString());

        test::advanceClock(399ms);
        QCOMPARE(router.location(), QString());
        // 1999 + 1 + 399 + 1 = 2400 ms, the wait and the fade together.
        test::advanceClock(1ms);
        QCOMPARE(router.location(), expected);
        // Nothing is written or published on the way.
        QCOMPARE(m_store->writeCount, 0);
        QVERIFY(!AuthNotifier::instance().session().has_value());
    }

    // A splash that goes away during its wait or its fade does nothing afterwards.
    void goneSplashDoesNothing_data() {
        QTest::addColumn<int>("destroyAtMs");
        QTest::newRow("during the wait") << 1000;
        // 200 ms into the fade, which runs from 2000 to 2400 ms.
        QTest::newRow("during the fade") << 2200;
    }
    void goneSplashDoesNothing() {
        QFETCH(int, destroyAtMs);
        test::FakeClockScope clock(test::utc(2024, 3, 4, 8));
        auto splash = std::make_unique<StartupScreenState>();
        splash->start();
        test::advanceClock(std::chrono::milliseconds(destroyAtMs));
        splash.reset();
        // Takes both rows past 2400 ms (to 4000 and 5200), when a surviving timer would have set a
        // location.
        test::advanceClock(3000ms);
        QCOMPARE(Router::instance().location(), QString());
    }
};

QTEST_GUILESS_MAIN(TestStartupScreen)
#include "tst_startup_screen.moc"
