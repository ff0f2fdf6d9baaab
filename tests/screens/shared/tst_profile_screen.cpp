#include "support/await.h"
#include "core/utils/notice_host.h"
#include "platform/backend_client.h"
#include "platform/secure_store.h"
#include "routing/router.h"
#include "screens/shared/profile_screen.h"
#include "services/account_storage_service.h"
#include "services/auth_notifier.h"
#include "services/secure_storage_service.h"
#include "services/session_service.h"
#include "support/test_support.h"

#include "screen_test_support.h"

#include <QSignalSpy>
#include <QTest>

using namespace tavrin;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

const UserSession kCashier{QStringLiteral("u1"), QStringLiteral("Caissier"), QStringLiteral("s1"),
                           QStringLiteral("Awa Mbuyi"), QStringLiteral("Lycée Bosangani"), QStringLiteral("C-17")};


}  // namespace

class TestProfileScreen : public QObject, test::SharedScreenFixture {
    Q_OBJECT

    std::unique_ptr<ProfileScreenState> openScreen() {
        auto screen = std::make_unique<ProfileScreenState>();
        screen->start();
        test::settle();
        return screen;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(startBackend()); }

    void init() { resetStores(); }

    void showsTheStoredSession_data() {
        QTest::addColumn<std::optional<QString>>("matricule");
        QTest::addColumn<bool>("shown");
        QTest::newRow("no matricule") << std::optional<QString>() << false;
        QTest::newRow("empty matricule") << std::optional<QString>(QString()) << false;
        QTest::newRow("matricule") << std::optional<QString>(QStringLiteral("P-204")) << true;
    }
    void showsTheStoredSession() {
        QFETCH(std::optional<QString>, matricule);
        QFETCH(bool, shown);
        UserSession s{QStringLiteral("u2"), QStringLiteral("Secretaire_Prefet"), QStringLiteral("s1"),
                      QStringLiteral("marie  claire ilunga"), QStringLiteral("Lycée Bosangani"), matricule};
        m_store->entries.insert(SessionService::key, s.toJson());
        ProfileScreenState screen;
        QVERIFY(screen.isLoading());
        screen.start();
        test::settle();
        QVERIFY(!screen.isLoading());
        QVERIFY(screen.hasSession());
        QCOMPARE(screen.fullName(), QStringLiteral("marie  claire ilunga"));
        QCOMPARE(screen.initials(), QStringLiteral("MC"));
        QCOMPARE(screen.roleLabel(), QStringLiteral("Secrétaire / Préfet"));
        QCOMPARE(screen.schoolName(), QStringLiteral("Lycée Bosangani"));
        QCOMPARE(screen.showMatricule(), shown);
        if (shown) QCOMPARE(screen.matricule(), *matricule);

        // Read once: a later change of the stored session is not followed.
        m_store->entries.remove(SessionService::key);
        test::settle();
        QVERIFY(screen.hasSession());
    }

    void withoutASession_data() {
        QTest::addColumn<QString>("stored");  // empty: absent
        QTest::newRow("nothing stored") << QString();
        QTest::newRow("damaged entry") << QStringLiteral("{\"userId\":\"u1\"}");
    }
    void withoutASession() {
        QFETCH(QString, stored);
        if (!stored.isEmpty()) m_store->entries.insert(SessionService::key, stored);
        auto screen = openScreen();
        QVERIFY(!screen->isLoading());
        QVERIFY(!screen->hasSession());
        QCOMPARE(screen->initials(), QString());
    }

    void blankNameGivesEmptyInitials() {
        UserSession s = kCashier;
        s.fullName = QStringLiteral("   ");
        m_store->entries.insert(SessionService::key, s.toJson());
        auto screen = openScreen();
        QCOMPARE(screen->initials(), QString());
    }

    // Signing out from a role's home: the stored session is deleted and none published, the remembered
    // accounts stay, no request is sent; then the account screen when accounts remain, else the sign-in.
    void signingOut_data() {
        QTest::addColumn<bool>("withAccounts");
        QTest::addColumn<QString>("expected");
        QTest::newRow("accounts remain") << true << "/account-selection";
        QTest::newRow("no account") << false << "/auth/login";
    }
    void signingOut() {
        QFETCH(bool, withAccounts);
        QFETCH(QString, expected);
        m_store->entries.insert(SessionService::key, kCashier.toJson());
        if (withAccounts) m_store->entries.insert(AccountStorageService::key, AccountStorageService::encodeAccounts({kCashier}));
        const QString accounts = m_store->entries.value(AccountStorageService::key);
        AuthNotifier::instance().updateSession(kCashier);
        QCoro::waitFor(Router::instance().build());
        Router::instance().go(QStringLiteral("/caissier/home"));
        QCOMPARE(Router::instance().location(), QStringLiteral("/caissier/home"));

        auto screen = openScreen();
        QSignalSpy published(&AuthNotifier::instance(), &AuthNotifier::changed);
        screen->logout();
        test::settle();
        QVERIFY(!m_store->entries.contains(SessionService::key));
        QCOMPARE(m_store->entries.value(AccountStorageService::key), accounts);
        QCOMPARE(published.count(), 1);
        QVERIFY(!AuthNotifier::instance().session().has_value());
        QCOMPARE(Router::instance().location(), expected);
        QVERIFY(!screen->busy());
        QVERIFY(m_backend.requests().empty());
    }

    void failedSignOutKeepsTheScreenUsable() {
        m_store->entries.insert(SessionService::key, kCashier.toJson());
        AuthNotifier::instance().updateSession(kCashier);
        Router::instance().go(QStringLiteral("/caissier/home"));
        auto screen = openScreen();
        m_store->failRemoves = true;
        QSignalSpy published(&AuthNotifier::instance(), &AuthNotifier::changed);
        screen->logout();
        test::settle();
        QVERIFY(!screen->busy());
        QCOMPARE(published.count(), 0);
        QCOMPARE(Router::instance().location(), QStringLiteral("/caissier/home"));
        QCOMPARE(NoticeHost::instance().message(), QStringLiteral("Impossible de se déconnecter"));
        QVERIFY(screen->hasSession());

        m_store->failRemoves = false;
        screen->logout();
        test::settle();
        QCOMPARE(Router::instance().location(), QStringLiteral("/auth/login"));
    }

    // A profile that goes away while its read is pending changes nothing.
    void goneScreenDuringTheRead() {
        test::FakeClockScope clock(test::utc(2024, 3, 4, 8));
        m_store->entries.insert(SessionService::key, kCashier.toJson());
        m_store->readDelayMs = 1000;
        auto screen = std::make_unique<ProfileScreenState>();
        screen->start();
        screen.reset();
        test::advanceClock(1000ms);
        QCOMPARE(m_store->readCount, 1);
    }
};

QTEST_GUILESS_MAIN(TestProfileScreen)
#include "tst_profile_screen.moc"
