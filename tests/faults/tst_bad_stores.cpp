// Bad stores: a locked keyring at start-up and during a sign-in, a preferences database that is full or
// damaged when an offline copy is written (the sent messages' copy, against the stand-in over real HTTP and the
// real SQLite store in a file of the test's own), and a data folder that cannot keep anything at start-up (a
// full disk, a read-only folder, a file another program holds locked). Nothing already stored is lost; each
// screen gets its stated notice or fallback, never a crash and never a success for a failure. The faults hold
// for root as well: the keyring double refuses as a locked keyring does, the full store is a page limit on the
// store's own connection, and the full or read-only disk is a small disk of its own (mounting it takes root).
#include "core/clock.h"
#include "kit/notice_host.h"
#include "platform/preferences_store.h"
#include "routing/router.h"
#include "screens/auth/login_screen.h"
#include "screens/auth/sign_in_fixture.h"
#include "screens/shared/messages_screen.h"
#include "screens/shared/startup_screen.h"
#include "services/account_storage_service.h"
#include "services/auth_notifier.h"
#include "services/cache_service.h"
#include "services/connectivity_service.h"
#include "services/session_service.h"
#include "startup/startup.h"
#include "support/await.h"
#include "support/disk_faults.h"
#include "support/fake_link_monitor.h"
#include "support/test_support.h"

#include <QDir>
#include <QScopeGuard>
#include <QFile>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace tavrin;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using J = dev::DevJson;

namespace {

const UserSession kEarlier{u"u-old"_s, u"Parent"_s, QString::fromUtf8(test::kSchoolId), u"Mwamba Rose"_s, u"École Un"_s,
                           std::nullopt};
const UserSession kSecretary{u"u7"_s, u"Secretaire_Prefet"_s, u"s1"_s, u"Marie Ilunga"_s, u"Lycée"_s, u"A-7"_s};
const QString kCopyKey = u"s1_u7_sent_messages"_s;

J messageRows(int count, const char* prefix) {
    J rows = J::array();
    for (int i = 0; i < count; ++i)
        rows.push_back(J{{"id", std::string(prefix) + std::to_string(i)},
                         {"title", "Réunion " + std::to_string(i)},
                         {"body", std::string(400, 'x')},
                         {"target_type", "all"},
                         {"created_at", "2025-03-05T09:00:00Z"}});
    return rows;
}

// The SQLite connection of the app's store (the only one the test opens).
QSqlDatabase storeConnection() {
    for (const QString& name : QSqlDatabase::connectionNames())
        if (name.startsWith(u"tavrin_prefs_"_s)) return QSqlDatabase::database(name, false);
    return {};
}

enum class StoreFault { Full, NotADatabase, DamagedPages };

QStringList shownIds(MessagesScreenState& s) {
    QStringList out;
    for (const Json& r : s.messages()->rows()) out << QString::fromStdString(r.value("id", Json("")).get<std::string>());
    return out;
}

}  // namespace

Q_DECLARE_METATYPE(StoreFault)

class TestBadStores : public QObject {
    Q_OBJECT

    std::unique_ptr<test::SignInFixture> m_fx;
    std::unique_ptr<test::FakeClockScope> m_clock;
    QTemporaryDir m_dir;
    QStringList m_notices;

    QString envFile() {
        const QString path = m_dir.filePath(u".env"_s);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write the environment file");
        f.write("SUPABASE_URL=" + QByteArray::fromStdString(m_fx->backend.baseUrl()) + "\nSUPABASE_ANON_KEY=public-key\n");
        return path;
    }
    // What the keyring holds before the fault: an earlier session and the remembered accounts.
    QHash<QString, QString> storedBefore() const {
        return {{SessionService::key, kEarlier.toJson()},
                {AccountStorageService::key, AccountStorageService::encodeAccounts({kEarlier})}};
    }
    QString splashRoute() {
        Router::instance().resetForTesting();
        StartupScreenState splash;
        splash.start();
        test::advanceClock(2000ms);
        test::advanceClock(400ms);
        test::settle();
        return Router::instance().location();
    }

private Q_SLOTS:
    void initTestCase() {
        test::isolateAppFolders();
        QVERIFY(m_dir.isValid());
        m_fx = std::make_unique<test::SignInFixture>();
        connect(&NoticeHost::instance(), &NoticeHost::currentChanged, this, [this] {
            if (NoticeHost::instance().showing())
                m_notices << NoticeHost::instance().message() + u'|' + NoticeHost::instance().background().name(QColor::HexArgb);
        });
    }
    void init() {
        m_fx->reset();
        Router::instance().resetForTesting();
        m_clock = std::make_unique<test::FakeClockScope>(test::utc(2025, 3, 5, 12, 0));
        m_notices.clear();
    }
    void cleanup() {
        setStoreTroubleHandler(nullptr);
        NoticeHost::instance().clear();
        NoticeHost::instance().dismissLasting();
        test::settle();
        m_clock.reset();
        setPreferencesForTesting(nullptr);
        test::settle();
    }
    void cleanupTestCase() {
        // Idle connections closed first, so that the stand-in stops at once instead of waiting them out.
        BackendClient::instance().network().clearConnectionCache();
        m_fx.reset();
    }

    // A locked keyring at start-up reads as nothing stored: no session is published and the splash leads to the
    // sign-in; nothing is written or deleted. Once it is unlocked, the same entries lead to the account choice.
    void lockedKeyringAtStartUp() {
        m_fx->secure->entries = storedBefore();
        m_fx->secure->locked = true;
        AuthNotifier::instance().updateSession(kSecretary);  // whatever was published before is replaced
        const StartupResult started = test::await(Startup::run(envFile()));
        QVERIFY(started.started);
        QCOMPARE(AuthNotifier::instance().session(), std::nullopt);
        QCOMPARE(splashRoute(), u"/auth/login"_s);
        QCOMPARE(m_fx->secure->writeCount, 0);
        QCOMPARE(m_fx->secure->removeCount, 0);
        QCOMPARE(m_fx->secure->entries, storedBefore());

        m_fx->secure->locked = false;
        QCOMPARE(splashRoute(), u"/account-selection"_s);
    }

    // A sign-in while the keyring is locked: the session cannot be saved, which shows "Erreur lors de la
    // sauvegarde de la session", counts as a failed attempt, publishes nothing and routes nowhere; the earlier
    // session and the remembered accounts stay as they were. Unlocked, the next sign-in remembers the new account
    // after the earlier one.
    void lockedKeyringDuringSignIn() {
        m_fx->secure->entries = storedBefore();
        m_fx->secure->locked = true;
        LoginScreenState screen;
        screen.setSchoolCode(u"ECOLE1"_s);
        screen.setMatricule(u"PROF1"_s);
        screen.setPassword(QString::fromUtf8(test::kPassword));
        QSignalSpy navigated(&screen, &LoginScreenState::navigateTo);
        test::await(screen.handleLoginTask());
        QVERIFY(!screen.busy());
        QCOMPARE(m_notices, QStringList{u"Erreur lors de la sauvegarde de la session|#ff991b1b"_s});
        QCOMPARE(navigated.count(), 0);
        QCOMPARE(AuthNotifier::instance().session(), std::nullopt);
        QCOMPARE(m_fx->prefs->getInt(u"failed_attempts"_s), std::optional<qint64>(1));
        QCOMPARE(m_fx->secure->entries, storedBefore());

        m_fx->secure->locked = false;
        NoticeHost::instance().clear();
        test::await(screen.handleLoginTask());
        QCOMPARE(navigated.count(), 1);
        QCOMPARE(navigated.at(0).at(0).toString(), u"/professeur/home"_s);
        const QList<UserSession> accounts = test::await(AccountStorageService::instance().getAccounts());
        QCOMPARE(accounts.size(), 2);
        QCOMPARE(accounts.at(0), kEarlier);
        QCOMPARE(accounts.at(1).userId, u"u-prof-1"_s);
        QCOMPARE(test::await(SessionService::instance().get())->userId, u"u-prof-1"_s);
    }

    // The sent messages' offline copy written into a store that is full or damaged. Full: the save fails, the
    // screen falls back on the copy it had, with the store's failure in French, and the copy and its date stay
    // as they were. A file that is no database at all is moved aside whole when the store opens, and the new copy
    // is written into a fresh store. A database whose pages are damaged the file aside (never deleted) the moment the write meets the damage, and the copy goes into a fresh
    // store.
    void offlineCopyWrite_data() {
        QTest::addColumn<StoreFault>("fault");
        QTest::newRow("full") << StoreFault::Full;
        QTest::newRow("not a database") << StoreFault::NotADatabase;
        QTest::newRow("damaged pages") << StoreFault::DamagedPages;
    }
    void offlineCopyWrite() {
        QFETCH(StoreFault, fault);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(u"preferences.sqlite"_s);
        auto store = std::make_shared<SqlitePreferencesStore>(path);
        setPreferencesForTesting(store);
        auto links = std::make_shared<FakeLinkMonitor>(LinkTypes{LinkType::Wifi});
        ConnectivityService::instance().setMonitorForTesting(links);
        m_fx->secure->entries.insert(SessionService::key, kSecretary.toJson());
        m_fx->backend.setProcedure("query_notifications", J{{"body", messageRows(3, "a")}});
        m_fx->backend.setProcedure("set_app_context", J{{"body", nullptr}});

        // A first load keeps a good copy.
        {
            MessagesScreenState first;
            first.start();
            QTRY_VERIFY_WITH_TIMEOUT(!first.loading(), 10000);
            QCOMPARE(shownIds(first), (QStringList{u"a0"_s, u"a1"_s, u"a2"_s}));
        }
        const std::optional<QString> goodCopy = store->getString(kCopyKey);
        const std::optional<QString> goodDate = store->getString(CacheService::dateKey(kCopyKey));
        QVERIFY(goodCopy && goodDate);
        test::advanceClock(60s);

        QByteArray damagedBytes;
        switch (fault) {
        case StoreFault::Full: {
            QSqlQuery q(storeConnection());
            QVERIFY(q.exec(u"PRAGMA page_count"_s) && q.next());
            const int pages = q.value(0).toInt();
            QVERIFY(q.exec(u"PRAGMA max_page_count = %1"_s.arg(pages)) && q.next());
            QCOMPARE(q.value(0).toInt(), pages);
            break;
        }
        case StoreFault::NotADatabase:
        case StoreFault::DamagedPages: {
            // The app is closed (the store's journal goes into the file), then the file is damaged.
            store.reset();
            setPreferencesForTesting(nullptr);
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            if (fault == StoreFault::NotADatabase) {
                QVERIFY(f.resize(0));
                f.write(QByteArray(8192, '\x5a'));
            } else {
                QVERIFY(f.size() >= 8192);
                QVERIFY(f.seek(4096));  // the first page (the schema) stays; the table's pages go
                f.write(QByteArray(f.size() - 4096, '\xff'));
            }
            f.close();
            damagedBytes = contentOf(path);
            store = std::make_shared<SqlitePreferencesStore>(path);
            setPreferencesForTesting(store);
            break;
        }
        }

        std::vector<StoreTrouble> troubles;
        setStoreTroubleHandler([&troubles](StoreTrouble t) { troubles.push_back(t); });
        // A second load with a longer reply: it is written into the faulty store.
        m_fx->backend.setProcedure("query_notifications", J{{"body", messageRows(40, "b")}});
        m_notices.clear();
        MessagesScreenState second;
        second.start();
        QTRY_VERIFY_WITH_TIMEOUT(!second.loading(), 10000);
        test::settle();
        const QString storeFailure = u"Erreur: Le stockage local de l'appareil est plein ou endommagé.|#ff991b1b"_s;
        switch (fault) {
        case StoreFault::Full:
            QCOMPARE(m_notices, QStringList{storeFailure});
            QCOMPARE(shownIds(second), (QStringList{u"a0"_s, u"a1"_s, u"a2"_s}));
            QCOMPARE(store->getString(kCopyKey), goodCopy);
            QCOMPARE(store->getString(CacheService::dateKey(kCopyKey)), goodDate);
            break;
        case StoreFault::NotADatabase:
            QCOMPARE(m_notices, QStringList());
            QCOMPARE(shownIds(second).size(), 40);
            QCOMPARE(contentOf(store->movedAsidePath()), damagedBytes);
            break;
        case StoreFault::DamagedPages:
            // The write meets the damage: the file goes aside whole at once and the new copy goes into a fresh
            // store, with no failure shown (the lasting notice tells what was lost).
            QCOMPARE(m_notices, QStringList());
            QCOMPARE(shownIds(second).size(), 40);
            QVERIFY(!store->movedAsidePath().isEmpty());
            QCOMPARE(contentOf(store->movedAsidePath()), damagedBytes);
            QVERIFY(store->getString(kCopyKey).has_value());
            break;
        }
        QVERIFY(troubles == (fault == StoreFault::Full ? std::vector<StoreTrouble>{}
                                                       : std::vector<StoreTrouble>{StoreTrouble::MovedAside}));
    }

    // A data folder that cannot keep anything at start-up: the app starts on a store kept in memory, the lasting
    // notice says why and that nothing will be kept, and the app works for the session; nothing of the session
    // reaches the file.
    void storeKeptInMemoryAtStartUp_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("notice");
        const auto kept = [](const char* why) {
            return u"Le stockage local est indisponible ("_s + QString::fromUtf8(why) +
                   u") : l'application fonctionne, mais rien ne sera conservé après sa fermeture."_s;
        };
        QTest::newRow("full disk") << u"full"_s << kept("le disque est plein");
        QTest::newRow("read-only folder") << u"read-only"_s << kept("le dossier des données est en lecture seule");
        QTest::newRow("locked by another program") << u"locked"_s << kept("les données sont verrouillées par un autre programme");
    }
    void storeKeptInMemoryAtStartUp() {
        QFETCH(QString, fault);
        QFETCH(QString, notice);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray dataHomeBefore = qgetenv("XDG_DATA_HOME");
        const QString dataHome = dir.filePath(u"data"_s);
        qputenv("XDG_DATA_HOME", dataHome.toUtf8());
        std::unique_ptr<test::SmallDisk> disk;
        std::unique_ptr<test::SideLock> lock;
        const auto restore = qScopeGuard([&] {
            closePreferences();
            lock.reset();
            disk.reset();
            qputenv("XDG_DATA_HOME", dataHomeBefore);
        });
        const QString file = defaultPreferencesPath();
        QVERIFY(file.startsWith(dataHome));
        const auto storeBefore = [&file] {
            QDir().mkpath(QFileInfo(file).absolutePath());
            SqlitePreferencesStore store(file);
            store.set(u"failed_attempts"_s, PrefValue(qint64(2)));
        };
        if (fault == u"locked"_s) {
            storeBefore();
            lock = std::make_unique<test::SideLock>(file, test::SideLock::Exclusive);
            QVERIFY(lock->held());
        } else {
            disk = std::make_unique<test::SmallDisk>(dataHome, 512 * 1024);
            if (!disk->ok()) QSKIP("a small disk cannot be mounted here (it takes root)");
            if (fault == u"full"_s) {
                QVERIFY(disk->fill());
            } else {
                storeBefore();
                QVERIFY(disk->makeReadOnly());
            }
        }

        setPreferencesForTesting(nullptr);  // the app's own store, in the data folder
        const StartupResult started = test::await(Startup::run(envFile()));
        QVERIFY(started.started);
        QVERIFY(!started.consentAccepted);
        QCOMPARE(NoticeHost::instance().lastingMessage(), notice);

        // The app works for the session: what it keeps reads back.
        preferences().set(u"consent_accepted"_s, PrefValue(true));
        QCOMPARE(preferences().getBool(u"consent_accepted"_s), std::optional<bool>(true));
        CacheService cache;
        cache.saveJson(kCopyKey, Json::array({1, 2, 3}));
        QCOMPARE(test::await(cache.loadFromCache(kCopyKey)), std::optional<Json>(Json::array({1, 2, 3})));

        // Nothing of it reached the file; what was there before is untouched.
        closePreferences();
        lock.reset();
        if (fault == u"read-only"_s) QVERIFY(disk->makeWritable());
        if (fault != u"full"_s) {
            SqlitePreferencesStore after(file);
            QCOMPARE(after.getInt(u"failed_attempts"_s), std::optional<qint64>(2));
            QVERIFY(!after.get(u"consent_accepted"_s).has_value());
            QVERIFY(!after.get(kCopyKey).has_value());
        }
    }

private:
    static QByteArray contentOf(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

QTEST_MAIN(TestBadStores)
#include "tst_bad_stores.moc"
