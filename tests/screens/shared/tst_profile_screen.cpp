/*
 * Checks how the profile page shows the stored session and how it signs out. Each test puts
 * entries into an in-memory keyring, starts the page, lets pending work settle and compares what
 * the page reports; the sign-out tests then look at the keyring, the published session and the
 * current route. The notifier, the router and the notices are shared by the whole process, so a
 * sign-out test first publishes a session and goes to the cashier's home. For pages that close
 * midway, a slow keyring on a settable clock holds the work at a known point.
 */
#include "support/await.h"
#include "kit/notice_host.h"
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

// Lets an optional string be used as a test data column, so that "absent" and "empty" can be
// separate rows. The macro must stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// A keyring that is slow to delete (and, when asked, to read), and notes the order of what it is asked.
class SlowSecureStore : public InMemorySecureStore {
public:
    qint64 removeDelayMs = 0;  // waits on the app clock before deleting
    QStringList calls;         // "read <key>" when a read starts, "remove <key>" when a deletion starts

    // The call is noted before the base class does its own waiting (readDelayMs), so the list
    // gives the order in which operations started, not ended.
    QCoro::Task<SecureReadResult> read(QString key) override {
        calls << QStringLiteral("read ") + key;
        auto t = InMemorySecureStore::read(std::move(key));
        co_return co_await std::move(t);
    }
    QCoro::Task<> remove(QString key) override {
        calls << QStringLiteral("remove ") + key;
        // The entry stays in the store during this wait, so a test can act while the deletion is
        // under way but not yet done.
        if (removeDelayMs > 0) {
            auto t = Clock::instance().sleep(std::chrono::milliseconds(removeDelayMs));
            co_await std::move(t);
        }
        auto t = InMemorySecureStore::remove(std::move(key));
        co_await std::move(t);
    }
};

// Filled by position, so the values must follow the order of the struct's fields; the last one is
// the optional matricule.
const UserSession kCashier{QStringLiteral("u1"), QStringLiteral("Caissier"), QStringLiteral("s1"),
                           QStringLiteral("Awa Mbuyi"), QStringLiteral("Lycée Bosangani"), QStringLiteral("C-17")};


}  // namespace

class TestProfileScreen : public QObject, test::SharedScreenFixture {
    Q_OBJECT

    std::unique_ptr<ProfileScreenState> openScreen() {
        // settle() is enough to finish the read only while the store has no delay, so tests that
        // need delays set them after opening the page.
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
        // Present but empty, unlike the row above where there is no value at all; both hide the
        // line.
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
        // The page counts as loading from its construction, before start(), so it does not pass
        // for one without a session.
        QVERIFY(screen.loading());
        screen.start();
        test::settle();
        QVERIFY(!screen.loading());
        QVERIFY(screen.hasSession());
        QCOMPARE(screen.fullName(), QStringLiteral("marie  claire ilunga"));
        // One letter from each of the first two words, in capitals: "marie  claire ilunga" gives M
        // and C. The double space must not count as an empty word, and the third word is left out.
        QCOMPARE(screen.initials(), QStringLiteral("MC"));
        QCOMPARE(screen.roleLabel(), QStringLiteral("Secrétaire / Préfet"));
        QCOMPARE(screen.schoolName(), QStringLiteral("Lycée Bosangani"));
        QCOMPARE(screen.showMatricule(), shown);
        // Guarded because the expected optional may be empty, and dereferencing an empty one is
        // undefined.
        if (shown) QCOMPARE(screen.matricule(), *matricule);

        // Read once: a later change of the stored session is not followed.
        m_store->entries.remove(SessionService::key);
        test::settle();
        QVERIFY(screen.hasSession());
    }

    void withoutASession_data() {
        QTest::addColumn<QString>("stored");  // empty: absent
        QTest::newRow("nothing stored") << QString();
        // Valid JSON that lacks the other fields of a session: it must be treated as no session,
        // not shown half filled.
        QTest::newRow("damaged entry") << QStringLiteral("{\"userId\":\"u1\"}");
    }
    void withoutASession() {
        QFETCH(QString, stored);
        if (!stored.isEmpty()) m_store->entries.insert(SessionService::key, stored);
        auto screen = openScreen();
        QVERIFY(!screen->loading());
        QVERIFY(!screen->hasSession());
        QCOMPARE(screen->initials(), QString());
    }

    void blankNameGivesEmptyInitials() {
        UserSession s = kCashier;
        // Spaces alone hold no word to take a letter from, so the result has to be empty.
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
        // Kept as text to show that signing out leaves the entry exactly as it was; without
        // accounts both sides of the later comparison are empty.
        const QString accounts = m_store->entries.value(AccountStorageService::key);
        AuthNotifier::instance().updateSession(kCashier);
        QCoro::waitFor(Router::instance().build());
        Router::instance().go(QStringLiteral("/caissier/home"));
        // Confirms the starting route, so that the route found at the end proves a real move.
        QCOMPARE(Router::instance().location(), QStringLiteral("/caissier/home"));

        auto screen = openScreen();
        // Attached after the session was published above, so the single change counted is the one
        // made by the sign-out.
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
        // Set once the page is open, so that only the deletion during the sign-out fails.
        m_store->failRemoves = true;
        QSignalSpy published(&AuthNotifier::instance(), &AuthNotifier::changed);
        screen->logout();
        test::settle();
        QVERIFY(!screen->busy());
        // The deletion comes before the publishing: when it fails, the session stays published and
        // the route does not change.
        QCOMPARE(published.count(), 0);
        QCOMPARE(Router::instance().location(), QStringLiteral("/caissier/home"));
        QCOMPARE(NoticeHost::instance().message(), QStringLiteral("Impossible de se déconnecter"));
        QVERIFY(screen->hasSession());

        // A second try has to go through, which it could not if the failure had left the page
        // busy. No accounts are stored, so it ends on the sign-in.
        m_store->failRemoves = false;
        screen->logout();
        test::settle();
        QCOMPARE(Router::instance().location(), QStringLiteral("/auth/login"));
    }

    // The remembered accounts are read before the session is deleted, and the sign-out ends on its route
    // though the page goes away meanwhile (the router replaces it as soon as no session is published).
    void signOutOutlivesThePage_data() {
        QTest::addColumn<bool>("withAccounts");
        QTest::addColumn<bool>("unreadable");
        QTest::addColumn<QString>("goneDuring");  // "read" (of the accounts) or "sign-out"
        QTest::addColumn<QString>("expected");
        QTest::newRow("accounts, gone during the sign-out") << true << false << "sign-out" << "/account-selection";
        QTest::newRow("accounts, gone during the read") << true << false << "read" << "/account-selection";
        QTest::newRow("no account, gone during the sign-out") << false << false << "sign-out" << "/auth/login";
        QTest::newRow("unreadable accounts count as none") << true << true << "sign-out" << "/auth/login";
    }
    void signOutOutlivesThePage() {
        QFETCH(bool, withAccounts);
        QFETCH(bool, unreadable);
        QFETCH(QString, goneDuring);
        QFETCH(QString, expected);
        test::FakeClockScope clock(test::utc(2024, 3, 4, 8));
        auto slow = std::make_shared<SlowSecureStore>();
        // The fixture's pointer and the service must both refer to the slow store, and the session
        // has to be inserted again because this store starts empty.
        m_store = slow;
        SecureStorageService::instance().setStoreForTesting(slow);
        slow->entries.insert(SessionService::key, kCashier.toJson());
        if (withAccounts)
            slow->entries.insert(AccountStorageService::key, AccountStorageService::encodeAccounts({kCashier}));
        AuthNotifier::instance().updateSession(kCashier);
        QCoro::waitFor(Router::instance().build());
        Router::instance().go(QStringLiteral("/caissier/home"));
        QCOMPARE(Router::instance().location(), QStringLiteral("/caissier/home"));
        auto screen = openScreen();
        QVERIFY(screen->hasSession());

        // Drops the page's own read of the session from the list; the delays start only now, so
        // opening the page was not held up.
        slow->calls.clear();
        slow->removeDelayMs = 1000;
        slow->readDelayMs = goneDuring == QStringLiteral("read") ? 1000 : 0;
        slow->failReads = unreadable;
        screen->logout();
        test::settle();
        // Shows that the sign-out is really waiting, on the accounts or on the deletion, when the
        // page is destroyed on the next line.
        QVERIFY(screen->busy());
        screen.reset();
        // At worst the read waits 1000 ms and then the deletion another 1000 ms. The clock moves
        // in steps because the second wait begins only after the first has ended; three steps
        // cover both.
        for (int i = 0; i < 3; ++i) test::advanceClock(1000ms);
        test::settle();

        QVERIFY(!slow->entries.contains(SessionService::key));
        // Accounts that could not be read send the user to the sign-in, but their entry is not
        // deleted.
        QCOMPARE(slow->entries.contains(AccountStorageService::key), withAccounts);
        QVERIFY(!AuthNotifier::instance().session().has_value());
        QCOMPARE(Router::instance().location(), expected);
        QVERIFY(NoticeHost::instance().message().isEmpty());
        // The exact list fixes the order, accounts read first and session removed second, and
        // allows no further access to the keyring.
        QCOMPARE(slow->calls, (QStringList{QStringLiteral("read ") + AccountStorageService::key,
                                           QStringLiteral("remove ") + SessionService::key}));
    }

    // A profile that goes away while its read is pending changes nothing.
    void goneScreenDuringTheRead() {
        test::FakeClockScope clock(test::utc(2024, 3, 4, 8));
        m_store->entries.insert(SessionService::key, kCashier.toJson());
        m_store->readDelayMs = 1000;
        auto screen = std::make_unique<ProfileScreenState>();
        screen->start();
        // The page goes while its read waits on the clock; the advance below then completes that
        // read with no page left to receive it.
        screen.reset();
        test::advanceClock(1000ms);
        // Proves that the read had been started, without which the test would show nothing.
        QCOMPARE(m_store->readCount, 1);
    }
};

// Needs no window system: the page's state is tested without any view.
QTEST_GUILESS_MAIN(TestProfileScreen)
#include "tst_profile_screen.moc"
