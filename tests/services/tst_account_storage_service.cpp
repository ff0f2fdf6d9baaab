/*
 * Checks how the saved account list and the current session are written to and read from the
 * secure store, and how the published session announces its updates. The storage tests run the
 * real services over an in-memory store, seeding or reading its entries directly so that each
 * direction can be checked without the other. Asynchronous calls are run to their end with
 * test::wait, except in the timeout test, which moves a fake clock by hand while a save is
 * pending. Reading falls back to an empty result on failure, whereas saving and removing must
 * report the failure.
 */
#include "services/account_storage_service.h"
#include "services/auth_notifier.h"
#include "services/secure_storage_service.h"
#include "services/session_service.h"
#include "services/task_wait.h"
#include "support/in_memory_secure_store.h"
#include "support/test_support.h"

#include <QSignalSpy>
#include <QTest>

using namespace tavrin;
using namespace std::chrono_literals;

namespace {
// Only the given fields vary between accounts; the role is fixed and the school name is built from
// the id, so "s1" gives "École s1". With no matricule passed, the stored JSON holds null for it.
UserSession account(const QString& user, const QString& school, const QString& name = QStringLiteral("Nom"),
                    std::optional<QString> matricule = std::nullopt) {
    return UserSession{user, QStringLiteral("Professeur"), school, name, QStringLiteral("École ") + school, matricule};
}

// Uses the service's own encoder, so comparisons through it prove which accounts are stored and in
// what order, but not the text format. That format is pinned by the literal in
// theListIsStoredAsCompactJson.
QString entryOf(const QList<UserSession>& list) { return AccountStorageService::encodeAccounts(list); }

}  // namespace

class TestAccountStorage : public QObject {
    Q_OBJECT
private:
    // Shared with SecureStorageService, so a test can seed entries, switch on failures and count
    // writes underneath the services.
    std::shared_ptr<InMemorySecureStore> m_store;
    AccountStorageService& accounts() { return AccountStorageService::instance(); }
    // A missing entry and an empty one both come back as an empty string here; a test that must
    // tell them apart asks entries.contains() instead.
    QString stored() const { return m_store->entries.value(QStringLiteral("saved_accounts")); }

private Q_SLOTS:
    // Runs before each test function and each data row. The services are singletons that live on
    // between tests, so a new store is what keeps entries, failure switches and the write count
    // from carrying over.
    void init() {
        m_store = std::make_shared<InMemorySecureStore>();
        SecureStorageService::instance().setStoreForTesting(m_store);
    }
    void cleanup() {
        // Lets pending work finish while this test's store is still in place.
        test::settle();
        SecureStorageService::instance().setStoreForTesting(nullptr);
    }

    void theListIsStoredAsCompactJson() {
        test::wait(accounts().saveAccount(account("u1", "s1", "Jean", QStringLiteral("M1"))));
        test::wait(accounts().saveAccount(account("u2", "s1")));
        // Written out in full to fix the key order, the lack of spaces, the unescaped accents and
        // the explicit null matricule. Entries already saved on a device have this form.
        QCOMPARE(stored(),
                 QStringLiteral(R"([{"userId":"u1","role":"Professeur","schoolId":"s1","fullName":"Jean","schoolName":"École s1","matricule":"M1"},)"
                                R"({"userId":"u2","role":"Professeur","schoolId":"s1","fullName":"Nom","schoolName":"École s1","matricule":null}])"));
    }

    // Same user at the same school: replaced in place; same user at another school: appended.
    void saveReplacesInPlaceOrAppends() {
        test::wait(accounts().saveAccount(account("u1", "s1", "A")));
        test::wait(accounts().saveAccount(account("u2", "s1", "B")));
        test::wait(accounts().saveAccount(account("u1", "s2", "C")));
        // Matches the first entry on both user and school, so "A bis" takes position 0, while "B"
        // and the "s2" account keep their places.
        test::wait(accounts().saveAccount(account("u1", "s1", "A bis", QStringLiteral("M9"))));
        const QList<UserSession> expected{account("u1", "s1", "A bis", QStringLiteral("M9")), account("u2", "s1", "B"),
                                          account("u1", "s2", "C")};
        QCOMPARE(test::wait(accounts().getAccounts()), expected);
        QCOMPARE(stored(), entryOf(expected));
    }

    void saveReplacesOnlyTheFirstMatch() {
        // Two entries for one account (written by an older build): only the first is replaced.
        const QList<UserSession> before{account("u1", "s1", "old 1"), account("u1", "s1", "old 2")};
        // Seeded directly, because saveAccount would replace the first entry rather than create
        // the duplicate.
        m_store->entries.insert(QStringLiteral("saved_accounts"), entryOf(before));
        test::wait(accounts().saveAccount(account("u1", "s1", "new")));
        QCOMPARE(test::wait(accounts().getAccounts()),
                 (QList<UserSession>{account("u1", "s1", "new"), account("u1", "s1", "old 2")}));
    }

    void removeDropsEveryMatchAndAlwaysRewrites() {
        // Positions 0 and 2 match u1 at s1 and both go. The last entry has the same user at
        // another school and must stay, since user and school have to match together.
        const QList<UserSession> before{account("u1", "s1"), account("u2", "s1"), account("u1", "s1", "dup"),
                                        account("u1", "s2")};
        m_store->entries.insert(QStringLiteral("saved_accounts"), entryOf(before));
        test::wait(accounts().removeAccount(QStringLiteral("u1"), QStringLiteral("s1")));
        QCOMPARE(stored(), entryOf({account("u2", "s1"), account("u1", "s2")}));

        // Not in the list: the list is written back unchanged.
        const int writes = m_store->writeCount;
        // The removal above has already written once, so the count is compared with its value just
        // before this call.
        test::wait(accounts().removeAccount(QStringLiteral("u9"), QStringLiteral("s1")));
        QCOMPARE(m_store->writeCount, writes + 1);
        QCOMPARE(stored(), entryOf({account("u2", "s1"), account("u1", "s2")}));
        // Nothing stored yet: an empty list is written.
        m_store->entries.clear();
        // A missing entry is not a failed read: it counts as an empty list, and the removal
        // succeeds.
        test::wait(accounts().removeAccount(QStringLiteral("u9"), QStringLiteral("s1")));
        QCOMPARE(stored(), QStringLiteral("[]"));
    }

    // A damaged list reads as empty; the next save writes a list holding only the new account.
    void damagedListReadsAsEmpty_data() {
        QTest::addColumn<QString>("entry");
        QTest::newRow("not JSON") << QStringLiteral("[{\"userId\":");
        QTest::newRow("an object") << QStringLiteral(R"({"userId":"u1"})");
        // In this row and the next, a valid u1 stands before the bad element. The result must
        // still be empty: one bad element discards the whole list, not just itself.
        QTest::newRow("element not an object")
            << QStringLiteral(R"([{"userId":"u1","role":"r","schoolId":"s1","fullName":"f","schoolName":"n"},"x"])");
        QTest::newRow("element lacks fullName")
            << QStringLiteral(R"([{"userId":"u1","role":"r","schoolId":"s1","fullName":"f","schoolName":"n"},)"
                              R"({"userId":"u2","role":"r","schoolId":"s1","schoolName":"n"}])");
        QTest::newRow("empty text") << QString();
    }
    void damagedListReadsAsEmpty() {
        QFETCH(QString, entry);
        m_store->entries.insert(QStringLiteral("saved_accounts"), entry);
        QVERIFY(test::wait(accounts().getAccounts()).isEmpty());
        QVERIFY(!test::wait(accounts().hasAccounts()));
        test::wait(accounts().saveAccount(account("u3", "s1")));
        QCOMPARE(stored(), entryOf({account("u3", "s1")}));
        QVERIFY(test::wait(accounts().hasAccounts()));
    }

    // A read that failed is not an empty list: nothing is written, the caller hears of it.
    void failedReadNeverRewritesTheList() {
        const QString before = entryOf({account("u1", "s1"), account("u2", "s1")});
        m_store->entries.insert(QStringLiteral("saved_accounts"), before);
        m_store->failReads = true;
        QVERIFY(test::wait(accounts().getAccounts()).isEmpty());  // reading alone gives an empty list
        // If saving took the empty list that getAccounts gives on a failed read, it would
        // overwrite u1 and u2 with u3 alone. The error has to surface before anything is written.
        QVERIFY_THROWS_EXCEPTION(SecureStoreError, test::wait(accounts().saveAccount(account("u3", "s1"))));
        QVERIFY_THROWS_EXCEPTION(SecureStoreError,
                                 test::wait(accounts().removeAccount(QStringLiteral("u1"), QStringLiteral("s1"))));
        // Seeding the entries directly does not go through a write, so the count is still 0.
        QCOMPARE(m_store->writeCount, 0);
        QCOMPARE(stored(), before);
    }

    // The read needs 8000 ms. After 5000 ms on the fake clock the save must already have given up
    // with an error; another 5000 ms brings the total to 10000, past the end of the read, and the
    // list must still be untouched.
    void timedOutReadNeverRewritesTheList() {
        test::FakeClockScope clock(test::utc(2024, 1, 1));
        const QString before = entryOf({account("u1", "s1")});
        m_store->entries.insert(QStringLiteral("saved_accounts"), before);
        m_store->readDelayMs = 8000;
        bool threw = false, finished = false;
        // The coroutine reaches its captures through the lambda object, so the lambda is kept in a
        // named variable that outlives the task.
        auto run = [&]() -> QCoro::Task<> {
            try {
                co_await accounts().saveAccount(account("u2", "s1"));
            } catch (const SecureStoreError&) {
                threw = true;
            }
            finished = true;
        };
        // Not passed to test::wait, because the clock has to be advanced while the save is still
        // pending.
        auto task = run();
        test::settle();
        Clock::instance().advance(5000ms);
        test::settle();
        // Checked apart from threw, so that a save that never ends can be told from one that ends
        // without an error.
        QVERIFY(finished);
        QVERIFY(threw);
        Clock::instance().advance(5000ms);  // the late read ends and changes nothing
        test::settle();
        QCOMPARE(m_store->writeCount, 0);
        QCOMPARE(stored(), before);
    }

    void writeFailureReachesTheCaller() {
        // Reads still work here, so the error comes from the write step. The removal reaches that
        // step even on an empty store, because it rewrites the list whether or not anything
        // matched.
        m_store->failWrites = true;
        QVERIFY_THROWS_EXCEPTION(SecureStoreError, test::wait(accounts().saveAccount(account("u1", "s1"))));
        QVERIFY_THROWS_EXCEPTION(SecureStoreError,
                                 test::wait(accounts().removeAccount(QStringLiteral("u1"), QStringLiteral("s1"))));
    }

    // ---- the stored session ----

    void sessionRoundTripAndExactForm() {
        auto& sessions = SessionService::instance();
        QCOMPARE(test::wait(sessions.get()), std::nullopt);
        const UserSession s = account("u1", "s1", "Jean", QStringLiteral("M-1"));
        test::wait(sessions.save(s));
        QCOMPARE(m_store->entries.value(QStringLiteral("user_session")),
                 QStringLiteral(R"({"userId":"u1","role":"Professeur","schoolId":"s1","fullName":"Jean","schoolName":"École s1","matricule":"M-1"})"));
        QCOMPARE(test::wait(sessions.get()), std::optional<UserSession>(s));
        test::wait(sessions.clear());
        // Clearing removes the key itself and does not leave an empty value behind.
        QVERIFY(!m_store->entries.contains(QStringLiteral("user_session")));
        QCOMPARE(test::wait(sessions.get()), std::nullopt);
    }

    void storedSessionRules_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("loads");
        // Only looked at when the entry loads; in the rows that do not load, its value has no
        // effect.
        QTest::addColumn<bool>("hasMatricule");
        QTest::newRow("matricule null")
            << QStringLiteral(R"({"userId":"u","role":"Parent","schoolId":"s","fullName":"f","schoolName":"n","matricule":null})")
            << true << false;
        QTest::newRow("matricule missing")
            << QStringLiteral(R"({"userId":"u","role":"Parent","schoolId":"s","fullName":"f","schoolName":"n"})") << true
            << false;
        QTest::newRow("other role kept")
            << QStringLiteral(R"({"userId":"u","role":"Invité","schoolId":"s","fullName":"f","schoolName":"n","matricule":"m"})")
            << true << true;
        // Unlike matricule, which may be null or absent, a missing fullName makes the whole
        // session unreadable.
        QTest::newRow("fullName missing")
            << QStringLiteral(R"({"userId":"u","role":"Parent","schoolId":"s","schoolName":"n"})") << false << false;
        QTest::newRow("array") << QStringLiteral("[]") << false << false;
        QTest::newRow("not JSON") << QStringLiteral("user u") << false << false;
    }
    void storedSessionRules() {
        QFETCH(QString, entry);
        QFETCH(bool, loads);
        QFETCH(bool, hasMatricule);
        m_store->entries.insert(QStringLiteral("user_session"), entry);
        auto s = test::wait(SessionService::instance().get());
        QCOMPARE(s.has_value(), loads);
        if (s) QCOMPARE(s->matricule.has_value(), hasMatricule);
        // An entry that cannot be read gives no session, but get() neither repairs nor deletes it.
        QCOMPARE(m_store->entries.value(QStringLiteral("user_session")), entry);  // left as it was
    }

    void sessionFailures() {
        // A valid entry, so the missing session below can only come from the failed read.
        m_store->entries.insert(QStringLiteral("user_session"), account("u", "s").toJson());
        m_store->failReads = true;
        QCOMPARE(test::wait(SessionService::instance().get()), std::nullopt);
        m_store->failWrites = true;
        // Set separately from failWrites because clear() goes through the store's removal, not
        // through a write.
        m_store->failRemoves = true;
        QVERIFY_THROWS_EXCEPTION(SecureStoreError, test::wait(SessionService::instance().save(account("u", "s"))));
        QVERIFY_THROWS_EXCEPTION(SecureStoreError, test::wait(SessionService::instance().clear()));
    }

    // ---- the published session ----

    void notifierNotifiesOnEveryUpdate() {
        // This singleton is not reset by init(), which only replaces the store; the closing
        // updates with nullopt leave it without a session.
        auto& n = AuthNotifier::instance();
        QSignalSpy spy(&n, &AuthNotifier::changed);
        const UserSession s = account("u", "s");
        n.updateSession(s);
        n.updateSession(s);  // same value: notifies again
        QCOMPARE(n.session(), std::optional<UserSession>(s));
        n.updateSession(std::nullopt);
        n.updateSession(std::nullopt);
        // Two updates with the same session and two with none: 2 + 2 = 4, so repeated values are
        // not filtered out.
        QCOMPARE(spy.count(), 4);
        QCOMPARE(n.session(), std::nullopt);
    }
};

// The guiless main provides the event loop that the asynchronous calls need, without requiring a
// display.
QTEST_GUILESS_MAIN(TestAccountStorage)
#include "tst_account_storage_service.moc"
