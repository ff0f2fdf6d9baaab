/*
 * Drives the account selection screen's state object without a window. Each test puts accounts and
 * sometimes a session straight into the in-memory secure store, opens the screen, calls its
 * methods and settles the pending work. It then reads the outcome from the store, the router, the
 * auth notifier and the notice host. These are shared with the screen, so they are reset before
 * each test. Accounts have to be stored before start(), which loads them, and failure switches are
 * set after it so that the load itself succeeds. The backend's request log serves to show that
 * choosing or adding an account sends nothing.
 */
#include "support/await.h"
#include "kit/notice_host.h"
#include "kit/ui_helpers.h"
#include "platform/backend_client.h"
#include "platform/secure_store.h"
#include "routing/router.h"
#include "screens/shared/account_selection_screen.h"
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

namespace {

// The defaults give two calls with the same user id and role an identical account. A test that
// needs two accounts of one person passes another school id.
UserSession account(const QString& userId, const QString& role, const QString& schoolId = QStringLiteral("s1"),
                    const QString& fullName = QStringLiteral("Awa Mbuyi")) {
    // The last field stays unset, so the comparisons with toJson() and with the published session
    // also cover a session that lacks it.
    return UserSession{userId, role, schoolId, fullName, QStringLiteral("Lycée Bosangani"), std::nullopt};
}


}  // namespace

// QObject has to stay the first base, because moc requires it. The fixture is inherited privately
// for its m_backend and m_store: the backend lives for the whole class, the store is replaced
// before each test.
class TestAccountSelectionScreen : public QObject, test::SharedScreenFixture {
    Q_OBJECT

    void storeAccounts(const QList<UserSession>& accounts) {
        // Writes into the container itself and not through the store's own write path, so seeding
        // works independently of the failure switches. A second call replaces the whole list.
        m_store->entries.insert(AccountStorageService::key, AccountStorageService::encodeAccounts(accounts));
    }
    // Returned by pointer because a QObject can be neither copied nor moved, and because one test
    // has to destroy the screen before its own scope ends.
    std::unique_ptr<AccountSelectionScreenState> openScreen() {
        auto screen = std::make_unique<AccountSelectionScreenState>();
        screen->start();
        // start() leaves the load pending. Without settling, a test would act on an empty list.
        test::settle();
        return screen;
    }

private Q_SLOTS:
    // If the backend accepts no connection within 5 s this check fails, and Qt Test then runs none
    // of the test functions.
    void initTestCase() { QVERIFY(startBackend()); }

    // Runs before each data row too. The new store starts without the failure switches of the
    // previous test, and the router's location is empty again, which the failure tests rely on
    // when they compare it with QString().
    void init() { resetStores(); }

    void listsTheAccountsInStoredOrder() {
        // One ordinary name, one made of blanks, and one in lower case with a double space and
        // three words. The last must give "JP": the double space makes no empty word, the third
        // word is left out and the letters are raised to capitals.
        storeAccounts({account(QStringLiteral("u1"), QStringLiteral("Caissier")),
                       account(QStringLiteral("u2"), QStringLiteral("Parent"), QStringLiteral("s2"),
                               QStringLiteral("   ")),
                       account(QStringLiteral("u3"), QStringLiteral("Professeur"), QStringLiteral("s1"),
                               QStringLiteral("jean  pierre kabila"))});
        // Built by hand instead of through openScreen(), so that the state before start() can be
        // checked.
        AccountSelectionScreenState screen;
        // Loading is true from construction on, so the page never shows the empty card before the
        // first load has ended.
        QVERIFY(screen.loading());
        screen.start();
        test::settle();
        QVERIFY(!screen.loading());
        const RowListModel& rows = *screen.accountList();
        QCOMPARE(rows.count(), 3);
        QStringList ids, initials;
        for (int i = 0; i < rows.count(); ++i) {
            ids << rows.value(i, "userId").toString();
            initials << rows.value(i, "initials").toString();
        }
        QCOMPARE(ids, (QStringList{"u1", "u2", "u3"}));
        // A name made of blanks gives an empty avatar.
        QCOMPARE(initials, (QStringList{"AM", "", "JP"}));
        QCOMPARE(rows.value(1, "schoolName").toString(), QStringLiteral("Lycée Bosangani"));
        // The name itself keeps its double space and lower case; just the initials are normalised.
        QCOMPARE(rows.value(2, "fullName").toString(), QStringLiteral("jean  pierre kabila"));
        QCOMPARE(rows.value(1, "schoolId").toString(), QStringLiteral("s2"));
        QCOMPARE(rows.value(2, "role").toString(), QStringLiteral("Professeur"));
    }

    // Both screens show the same role labels; choosing an account opens its role's home without any request
    // to the backend, after saving and publishing its session (also for a role that is none of the six).
    void roleLabelsAndChoosingAnAccount_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("home");
        QTest::newRow("Parent") << "Parent" << "Parent" << "/parent/home";
        QTest::newRow("Professeur") << "Professeur" << "Professeur" << "/professeur/home";
        QTest::newRow("Surveillant") << "Surveillant" << "Surveillant" << "/surveillant/home";
        QTest::newRow("Directeur_Discipline") << "Directeur_Discipline" << "Directeur de discipline" << "/directeur/home";
        QTest::newRow("Secretaire_Prefet") << "Secretaire_Prefet" << "Secrétaire / Préfet" << "/secretaire/home";
        QTest::newRow("Caissier") << "Caissier" << "Caissier" << "/caissier/home";
        // A code without a label is shown as it stands, and its home falls back to the login page.
        // The session is saved and published all the same.
        QTest::newRow("unknown code") << "Comptable" << "Comptable" << "/auth/login";
        // Role codes are matched exactly: "caissier" gets neither the label nor the home of
        // "Caissier".
        QTest::newRow("case counts") << "caissier" << "caissier" << "/auth/login";
    }
    void roleLabelsAndChoosingAnAccount() {
        QFETCH(QString, role);
        QFETCH(QString, label);
        QFETCH(QString, home);
        QCOMPARE(AccountSelectionScreenState::translateRole(role), label);
        QCOMPARE(ProfileScreenState::translateRole(role), label);

        // The chosen account is u9 at index 1 while the stored session belongs to u1 at index 0. A
        // choice that took the wrong row or skipped the save would therefore leave u1 in the
        // store.
        const UserSession chosen = account(QStringLiteral("u9"), role);
        storeAccounts({account(QStringLiteral("u1"), QStringLiteral("Parent")), chosen});
        m_store->entries.insert(SessionService::key, account(QStringLiteral("u1"), QStringLiteral("Parent")).toJson());
        auto screen = openScreen();
        QCOMPARE(screen->accountList()->value(1, "roleLabel").toString(), label);

        // Attached after the screen has opened, so the count of 1 covers the choice alone and not
        // the reset in init().
        QSignalSpy published(&AuthNotifier::instance(), &AuthNotifier::changed);
        screen->selectAccount(1);
        test::settle();
        QCOMPARE(m_store->entries.value(SessionService::key), chosen.toJson());
        QCOMPARE(published.count(), 1);
        QCOMPARE(AuthNotifier::instance().session(), std::optional<UserSession>(chosen));
        QCOMPARE(Router::instance().location(), home);
        QVERIFY(!screen->busy());
        QVERIFY(m_backend.requests().empty());
    }

    // The save comes before the publishing and the navigation. When it fails, neither may follow,
    // or the app would run under a session that is gone at the next start.
    void failedChoiceShowsTheNoticeAndStays() {
        storeAccounts({account(QStringLiteral("u1"), QStringLiteral("Caissier"))});
        auto screen = openScreen();
        // Set after the list has loaded, so that the choice is the first thing to meet the
        // failure.
        m_store->failWrites = true;
        QSignalSpy published(&AuthNotifier::instance(), &AuthNotifier::changed);
        screen->selectAccount(0);
        test::settle();
        QCOMPARE(published.count(), 0);
        QCOMPARE(Router::instance().location(), QString());
        QVERIFY(!screen->busy());
        QCOMPARE(screen->accountList()->count(), 1);
        QCOMPARE(NoticeHost::instance().message(), QStringLiteral("Erreur lors de la sélection du compte"));
        QCOMPARE(NoticeHost::instance().background(), QColor::fromRgba(0xFF991B1B));
    }

    // Removing the account that is also the stored session leaves the session stored; the last one gone,
    // the empty card shows. The list is reloaded without the progress indicator.
    void removingAccounts() {
        // Both accounts share the user id and role and differ by school. A removal that matched on
        // the user id alone would delete the two together.
        const UserSession first = account(QStringLiteral("u1"), QStringLiteral("Caissier"));
        const UserSession second = account(QStringLiteral("u1"), QStringLiteral("Caissier"), QStringLiteral("s2"));
        storeAccounts({first, second});
        m_store->entries.insert(SessionService::key, first.toJson());
        auto screen = openScreen();
        // Attached once the first load is over, so that any signal counted here would come from
        // the reloads after a removal.
        QSignalSpy loading(screen.get(), &ScreenState::loadingChanged);
        QSignalSpy asked(screen->removeQuestion(), &Question::asked);

        // This just opens the question; nothing is deleted until it is answered with true.
        screen->removeAccount(0);
        QCOMPARE(asked.count(), 1);
        const QVariantMap request = screen->removeQuestion()->request();
        QCOMPARE(request.value(QStringLiteral("title")).toString(), QStringLiteral("Supprimer ce compte"));
        QCOMPARE(request.value(QStringLiteral("text")).toString(),
                 QStringLiteral("Voulez-vous vraiment supprimer ce compte de la liste ?"));
        QCOMPARE(request.value(QStringLiteral("confirmText")).toString(), QStringLiteral("Supprimer"));
        QCOMPARE(request.value(QStringLiteral("cancelText")).toString(), QStringLiteral("Annuler"));
        screen->removeQuestion()->answer(true);
        test::settle();
        QCOMPARE(screen->accounts(), (QList<UserSession>{second}));
        QCOMPARE(m_store->entries.value(SessionService::key), first.toJson());

        // Index 0 now means the second account, since the list was reloaded after the first
        // removal.
        screen->removeAccount(0);
        screen->removeQuestion()->answer(true);
        test::settle();
        QVERIFY(!screen->hasAccounts());
        // The emptied list is stored as an empty JSON array; its key is not removed.
        QCOMPARE(m_store->entries.value(AccountStorageService::key), QStringLiteral("[]"));
        QCOMPARE(m_store->entries.value(SessionService::key), first.toJson());
        QCOMPARE(loading.count(), 0);
        QVERIFY(!AuthNotifier::instance().session().has_value());
    }

    // Closing the dialog without a button has to count as a refusal, the same as "Annuler".
    void declinedRemovalChangesNothing_data() {
        QTest::addColumn<bool>("dismiss");
        QTest::newRow("Annuler") << false;
        QTest::newRow("dialog closed otherwise") << true;
    }
    void declinedRemovalChangesNothing() {
        QFETCH(bool, dismiss);
        storeAccounts({account(QStringLiteral("u1"), QStringLiteral("Caissier"))});
        auto screen = openScreen();
        // The baseline is taken after loading, so a rewrite of the unchanged list would be noticed
        // as well.
        const int writes = m_store->writeCount;
        screen->removeAccount(0);
        if (dismiss)
            screen->removeQuestion()->dismiss();
        else
            screen->removeQuestion()->answer(false);
        test::settle();
        QCOMPARE(m_store->writeCount, writes);
        QCOMPARE(screen->accountList()->count(), 1);
    }

    // A secure store that fails on the read or the write of the removal: notice, the list stays, and the
    // screen stays usable (the next removal works).
    void failedRemovalShowsANotice_data() {
        QTest::addColumn<bool>("failReads");
        QTest::newRow("write fails") << false;
        QTest::newRow("read fails") << true;
    }
    void failedRemovalShowsANotice() {
        QFETCH(bool, failReads);
        storeAccounts({account(QStringLiteral("u1"), QStringLiteral("Caissier"))});
        auto screen = openScreen();
        // Exactly one of the two switches is on in each row, so the read and the write of the
        // removal are tried separately.
        m_store->failWrites = !failReads;
        m_store->failReads = failReads;
        screen->removeAccount(0);
        screen->removeQuestion()->answer(true);
        test::settle();
        // A busy flag left on after the error would keep the screen from taking the second removal
        // below.
        QVERIFY(!screen->busy());
        QCOMPARE(screen->accountList()->count(), 1);
        QCOMPARE(NoticeHost::instance().message(), QStringLiteral("Impossible de supprimer ce compte"));

        m_store->failWrites = m_store->failReads = false;
        screen->removeAccount(0);
        screen->removeQuestion()->answer(true);
        test::settle();
        QVERIFY(!screen->hasAccounts());
    }

    // "Ajouter un autre compte": the stored session is deleted and none published; the accounts stay.
    void addingAnAccount() {
        const UserSession kept = account(QStringLiteral("u1"), QStringLiteral("Caissier"));
        storeAccounts({kept});
        const QString list = m_store->entries.value(AccountStorageService::key);
        m_store->entries.insert(SessionService::key, kept.toJson());
        // A session is published beforehand, so that the single change counted later is the step
        // from signed in to signed out.
        AuthNotifier::instance().updateSession(kept);
        auto screen = openScreen();
        QSignalSpy published(&AuthNotifier::instance(), &AuthNotifier::changed);
        screen->navigateToLogin();
        test::settle();
        QVERIFY(!m_store->entries.contains(SessionService::key));
        QCOMPARE(m_store->entries.value(AccountStorageService::key), list);
        QCOMPARE(published.count(), 1);
        QVERIFY(!AuthNotifier::instance().session().has_value());
        QCOMPARE(Router::instance().location(), QStringLiteral("/auth/login"));
        QVERIFY(m_backend.requests().empty());
    }

    // The stored session must be gone before the signed-out state is published and the login page
    // opens. When its deletion fails, both are withheld and the same screen can try again.
    void failedClearKeepsTheScreenUsable() {
        const UserSession kept = account(QStringLiteral("u1"), QStringLiteral("Caissier"));
        storeAccounts({kept});
        m_store->entries.insert(SessionService::key, kept.toJson());
        auto screen = openScreen();
        m_store->failRemoves = true;
        QSignalSpy published(&AuthNotifier::instance(), &AuthNotifier::changed);
        screen->navigateToLogin();
        test::settle();
        QCOMPARE(published.count(), 0);
        QCOMPARE(Router::instance().location(), QString());
        QVERIFY(!screen->busy());
        QCOMPARE(NoticeHost::instance().message(), QStringLiteral("Impossible d'ajouter un compte"));
        m_store->failRemoves = false;
        screen->navigateToLogin();
        test::settle();
        QCOMPARE(Router::instance().location(), QStringLiteral("/auth/login"));
    }

    // A second back request at most 2 s after the previous one leaves; later, the notice shows again for 2 s.
    void backRequests_data() {
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<bool>("leaves");
        // The limit is inclusive: a gap of exactly 2000 ms leaves, while 2100 ms starts over.
        QTest::newRow("0 then 2.0 s") << 2000 << true;
        QTest::newRow("0 then 1.0 s") << 1000 << true;
        QTest::newRow("0 then 2.1 s") << 2100 << false;
    }
    void backRequests() {
        QFETCH(int, gapMs);
        QFETCH(bool, leaves);
        // Declared before the screen, so the settable clock is in place for the first request and
        // outlives the screen.
        test::FakeClockScope clock(test::utc(2024, 3, 4, 8));
        auto screen = openScreen();
        QSignalSpy left(screen.get(), &AccountSelectionScreenState::leaveApp);
        int noticesShown = 0;
        // currentChanged also fires when a notice goes away. Checking showing() and the text
        // counts just the appearances of this one message.
        auto counter = connect(&NoticeHost::instance(), &NoticeHost::currentChanged, this, [&noticesShown] {
            if (NoticeHost::instance().showing() &&
                NoticeHost::instance().message() == QStringLiteral("Appuyez encore pour quitter l'application"))
                ++noticesShown;
        });

        screen->requestBack();
        QCOMPARE(noticesShown, 1);
        test::advanceClock(std::chrono::milliseconds(gapMs));
        screen->requestBack();
        test::settle();
        QCOMPARE(left.count(), leaves ? 1 : 0);
        // With a gap of 2100 ms the second request shows the notice again, hence 2; a request that
        // leaves shows none, hence 1.
        QCOMPARE(noticesShown, leaves ? 1 : 2);
        if (!leaves) {
            // The notice lasts 2 s, and a request within 2 s of this one leaves.
            test::advanceClock(1999ms);
            QVERIFY(NoticeHost::instance().showing());
            test::advanceClock(1ms);
            QVERIFY(!NoticeHost::instance().showing());
            // This comes 1999 + 1 = 2000 ms after the second request. The notice has just gone,
            // yet the request is still within the inclusive limit, so it leaves.
            screen->requestBack();
            QCOMPARE(left.count(), 1);
        }
        disconnect(counter);
    }

    // A screen that goes away while its question is open does nothing afterwards.
    void goneScreenDuringTheQuestion() {
        // The removal is still waiting for its answer when the screen is destroyed. The wait must
        // end without touching the store or the destroyed screen.
        storeAccounts({account(QStringLiteral("u1"), QStringLiteral("Caissier"))});
        auto screen = openScreen();
        const int writes = m_store->writeCount;
        screen->removeAccount(0);
        screen.reset();
        test::settle();
        QCOMPARE(m_store->writeCount, writes);
        QVERIFY(!NoticeHost::instance().showing());
    }
};

// Creates a QCoreApplication: the event loop that the socket and the settling need is there, and
// no display is.
QTEST_GUILESS_MAIN(TestAccountSelectionScreen)
#include "tst_account_selection_screen.moc"
