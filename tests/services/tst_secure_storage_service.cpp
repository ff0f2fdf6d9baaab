#include "services/secure_storage_service.h"
#include "services/task_wait.h"
#include "support/in_memory_preferences_store.h"
#include "support/in_memory_secure_store.h"
#include "support/test_support.h"

#include <QTest>
#include <algorithm>
#include <vector>
#include <qcoro/qcorotask.h>

using namespace tavrin;
using namespace std::chrono_literals;

namespace {
// The platform's keyring as the app meets it: one request at a time, each answered `answerMs` after it got
// its turn on the app clock; a request asked while others are under way waits for them first. A read gives
// the entry as it was when it was asked.
class OneAtATimeStore : public InMemorySecureStore {
public:
    qint64 answerMs = 1000;
    QCoro::Task<SecureReadResult> read(QString key) override {
        auto reading = InMemorySecureStore::read(std::move(key));
        SecureReadResult result = co_await std::move(reading);
        const qint64 now = Clock::instance().nowMs();
        m_freeAtMs = std::max(m_freeAtMs, now) + answerMs;
        auto turn = Clock::instance().sleep(std::chrono::milliseconds(m_freeAtMs - now));
        co_await std::move(turn);
        co_return result;
    }

private:
    qint64 m_freeAtMs = 0;
};

// A store whose deletes take `removeMs` on the app clock.
class SlowDeleteStore : public InMemorySecureStore {
public:
    qint64 removeMs = 1000;
    QCoro::Task<> remove(QString key) override {
        auto pause = Clock::instance().sleep(std::chrono::milliseconds(removeMs));
        co_await std::move(pause);
        auto removing = InMemorySecureStore::remove(std::move(key));
        co_await std::move(removing);
    }
};

const QString kK = QStringLiteral("k");
}  // namespace


class TestSecureStorageService : public QObject {
    Q_OBJECT
private:
    std::shared_ptr<InMemorySecureStore> m_store;
    SecureStorageService& svc() { return SecureStorageService::instance(); }

private Q_SLOTS:
    void init() {
        m_store = std::make_shared<InMemorySecureStore>();
        svc().setStoreForTesting(m_store);
    }
    void cleanup() {
        test::settle();  // sleepers left by a fake clock scope end before the next scope starts
        svc().setStoreForTesting(nullptr);
        setPreferencesForTesting(nullptr);
    }

    std::shared_ptr<InMemoryPreferencesStore> keptList() {
        auto prefs = std::make_shared<InMemoryPreferencesStore>();
        setPreferencesForTesting(prefs);
        SecureStorageService::startEmptyIndex(*prefs);
        svc().keepIndex();
        return prefs;
    }
    static std::optional<QStringList> listIn(PreferencesStore& prefs) {
        return prefs.getStringList(SecureStorageService::indexKey);
    }

    // With the list of keys kept, a key not on it is absent without asking the store, whatever the store holds
    // (an entry left by a data folder that is gone); a write lists its key before the store is written, so a
    // failed write leaves it listed (the store may hold it); a delete unlists it once the store has deleted it,
    // and a failed delete leaves it listed.
    void listedKeysAloneAreAsked() {
        auto prefs = keptList();
        m_store->entries.insert(QStringLiteral("orphan"), QStringLiteral("v"));
        QCOMPARE(test::wait(svc().readChecked(QStringLiteral("orphan"))).status, SecureReadResult::Status::NotFound);
        test::wait(svc().remove(QStringLiteral("orphan")));
        QCOMPARE(m_store->readCount, 0);
        QCOMPARE(m_store->removeCount, 0);

        m_store->failWrites = true;
        QVERIFY_THROWS_EXCEPTION(SecureStoreError, test::wait(svc().write(kK, QStringLiteral("v"))));
        QCOMPARE(listIn(*prefs), QStringList{kK});
        m_store->failWrites = false;
        test::wait(svc().write(kK, QStringLiteral("v")));
        QCOMPARE(test::wait(svc().read(kK)), std::optional<QString>(QStringLiteral("v")));
        QCOMPARE(m_store->readCount, 1);

        m_store->failRemoves = true;
        QVERIFY_THROWS_EXCEPTION(SecureStoreError, test::wait(svc().remove(kK)));
        QCOMPARE(listIn(*prefs), QStringList{kK});
        m_store->failRemoves = false;
        test::wait(svc().remove(kK));
        QCOMPARE(listIn(*prefs), QStringList{});
        QCOMPARE(test::wait(svc().readChecked(kK)).status, SecureReadResult::Status::NotFound);
        QCOMPARE(m_store->readCount, 1);
    }

    // Without a list to trust, every read asks the store.
    void withoutAListEveryReadAsks_data() {
        QTest::addColumn<QString>("why");
        QTest::newRow("no list in the preferences") << QStringLiteral("none");
        QTest::newRow("the list was wiped with the preferences") << QStringLiteral("wiped");
        QTest::newRow("the list is not kept") << QStringLiteral("not kept");
    }
    void withoutAListEveryReadAsks() {
        QFETCH(QString, why);
        auto prefs = keptList();
        if (why == QLatin1String("none") || why == QLatin1String("wiped")) prefs->remove(SecureStorageService::indexKey);
        if (why == QLatin1String("wiped")) test::wait(svc().write(QStringLiteral("other"), QStringLiteral("v")));
        if (why == QLatin1String("not kept")) svc().setStoreForTesting(m_store);
        m_store->entries.insert(kK, QStringLiteral("v"));
        QCOMPARE(test::wait(svc().read(kK)), std::optional<QString>(QStringLiteral("v")));
        QCOMPARE(m_store->readCount, 1);
        QCOMPARE(listIn(*prefs).has_value(), why == QLatin1String("not kept"));
    }

    // A write begun while a delete of its key is under way keeps the key listed.
    void writeDuringADeleteKeepsTheKeyListed() {
        test::FakeClockScope clock(test::utc(2024, 1, 1));
        auto slow = std::make_shared<SlowDeleteStore>();
        svc().setStoreForTesting(slow);
        auto prefs = keptList();
        test::wait(svc().write(kK, QStringLiteral("old")));
        auto deleting = svc().remove(kK);
        test::settle();
        auto writing = svc().write(kK, QStringLiteral("new"));
        test::settle();
        Clock::instance().advance(1000ms);
        test::settle();
        QVERIFY(deleting.isReady() && writing.isReady());
        QCOMPARE(listIn(*prefs), QStringList{kK});
    }

    void readsWritesAndDeletes() {
        test::wait(svc().write(QStringLiteral("k"), QStringLiteral("valeur é")));
        QCOMPARE(test::wait(svc().read(QStringLiteral("k"))), std::optional<QString>(QStringLiteral("valeur é")));
        QCOMPARE(test::wait(svc().readChecked(QStringLiteral("k"))).status, SecureReadResult::Status::Found);
        test::wait(svc().remove(QStringLiteral("k")));
        QCOMPARE(test::wait(svc().read(QStringLiteral("k"))), std::nullopt);
        QCOMPARE(test::wait(svc().readChecked(QStringLiteral("k"))).status, SecureReadResult::Status::NotFound);
    }

    void failedReadGivesNothing() {
        m_store->entries.insert(QStringLiteral("k"), QStringLiteral("v"));
        m_store->failReads = true;
        QCOMPARE(test::wait(svc().read(QStringLiteral("k"))), std::nullopt);
        QCOMPARE(test::wait(svc().readChecked(QStringLiteral("k"))).status, SecureReadResult::Status::Failed);
    }

    void writeAndDeleteFailuresReachTheCaller() {
        m_store->failWrites = true;
        m_store->failRemoves = true;
        QVERIFY_THROWS_EXCEPTION(SecureStoreError, test::wait(svc().write(QStringLiteral("k"), QStringLiteral("v"))));
        QVERIFY_THROWS_EXCEPTION(SecureStoreError, test::wait(svc().remove(QStringLiteral("k"))));
    }

    // The read is raced with a 5-second limit on the app clock; a late answer is dropped.
    void readGivesUpAfterFiveSeconds_data() {
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<bool>("answered");
        QTest::newRow("4.999 s") << 4999 << true;
        QTest::newRow("5.001 s") << 5001 << false;
        QTest::newRow("never within a minute") << 60000 << false;
    }
    void readGivesUpAfterFiveSeconds() {
        QFETCH(int, delayMs);
        QFETCH(bool, answered);
        test::FakeClockScope clock(test::utc(2024, 1, 1));
        m_store->entries.insert(QStringLiteral("k"), QStringLiteral("v"));
        m_store->readDelayMs = delayMs;

        std::optional<SecureReadResult> result;
        auto run = [&]() -> QCoro::Task<> { result = co_await svc().readChecked(QStringLiteral("k")); };
        auto task = run();
        test::settle();
        QVERIFY(!result);
        Clock::instance().advance(std::chrono::milliseconds(std::min(delayMs, 5000) - 1));
        test::settle();
        QVERIFY(!result);  // neither answer nor time-out yet
        Clock::instance().advance(1ms);
        test::settle();
        QVERIFY(result.has_value());
        if (answered) {
            QCOMPARE(result->status, SecureReadResult::Status::Found);
            QCOMPARE(result->value, QStringLiteral("v"));
        } else {
            QCOMPARE(result->status, SecureReadResult::Status::Failed);
            // The late answer changes nothing.
            Clock::instance().advance(std::chrono::milliseconds(delayMs));
            test::settle();
            QCOMPARE(result->status, SecureReadResult::Status::Failed);
        }
        QVERIFY(task.isReady());
    }

    void timedOutReadGivesNothingToPlainRead() {
        test::FakeClockScope clock(test::utc(2024, 1, 1));
        m_store->entries.insert(QStringLiteral("k"), QStringLiteral("v"));
        m_store->readDelayMs = 10000;
        std::optional<std::optional<QString>> result;
        auto run = [&]() -> QCoro::Task<> { result = co_await svc().read(QStringLiteral("k")); };
        auto task = run();
        Clock::instance().advance(5000ms);
        test::settle();
        QVERIFY(result.has_value());
        QCOMPARE(*result, std::nullopt);
        Clock::instance().advance(6000ms);  // let the late read end
        test::settle();
    }

    // Every tab of a shell reads the session as it opens. Against a store that answers one request at a
    // time they share one read: none of them waits behind the others until its limit.
    void readersAtOnceShareOneStoreRead() {
        test::FakeClockScope clock(test::utc(2024, 1, 1));
        auto store = std::make_shared<OneAtATimeStore>();
        store->entries.insert(QStringLiteral("user_session"), QStringLiteral("s"));
        svc().setStoreForTesting(store);
        constexpr int readers = 10;
        std::vector<std::optional<SecureReadResult>> results(readers);
        std::vector<QCoro::Task<>> tasks;
        for (int i = 0; i < readers; ++i) {
            auto run = [](std::optional<SecureReadResult>* out) -> QCoro::Task<> {
                *out = co_await SecureStorageService::instance().readChecked(QStringLiteral("user_session"));
            };
            tasks.push_back(run(&results[i]));
        }
        test::settle();
        Clock::instance().advance(1000ms);
        test::settle();
        for (int i = 0; i < readers; ++i) {
            QVERIFY2(results[i].has_value(), qPrintable(QStringLiteral("reader %1 got no answer").arg(i)));
            QCOMPARE(results[i]->status, SecureReadResult::Status::Found);
            QCOMPARE(results[i]->value, QStringLiteral("s"));
        }
        QCOMPARE(store->readCount, 1);
        // Once answered, the next read asks the store again.
        std::optional<SecureReadResult> later;
        auto run = [&]() -> QCoro::Task<> { later = co_await svc().readChecked(QStringLiteral("user_session")); };
        auto task = run();
        Clock::instance().advance(1000ms);
        test::settle();
        QVERIFY(later && later->status == SecureReadResult::Status::Found);
        QCOMPARE(store->readCount, 2);
    }

    // A read asked after a write (or delete) of its key never takes the answer of a read from before it.
    void readAfterWriteOrDeleteIsANewRead_data() {
        QTest::addColumn<bool>("deleting");
        QTest::newRow("write") << false;
        QTest::newRow("delete") << true;
    }
    void readAfterWriteOrDeleteIsANewRead() {
        QFETCH(bool, deleting);
        test::FakeClockScope clock(test::utc(2024, 1, 1));
        auto store = std::make_shared<OneAtATimeStore>();
        store->entries.insert(QStringLiteral("k"), QStringLiteral("avant"));
        svc().setStoreForTesting(store);
        std::optional<SecureReadResult> before, after;
        auto readInto = [](std::optional<SecureReadResult>* out) -> QCoro::Task<> {
            *out = co_await SecureStorageService::instance().readChecked(QStringLiteral("k"));
        };
        auto first = readInto(&before);
        test::settle();
        if (deleting)
            test::wait(svc().remove(QStringLiteral("k")));
        else
            test::wait(svc().write(QStringLiteral("k"), QStringLiteral("après")));
        auto second = readInto(&after);
        test::settle();
        Clock::instance().advance(2000ms);
        test::settle();
        QVERIFY(before && after);
        QCOMPARE(before->value, QStringLiteral("avant"));
        QCOMPARE(after->status, deleting ? SecureReadResult::Status::NotFound : SecureReadResult::Status::Found);
        if (!deleting) QCOMPARE(after->value, QStringLiteral("après"));
        QCOMPARE(store->readCount, 2);
    }

    // A store read that has run past the limit is not joined: a reader asking then gets a read of its own,
    // which may answer.
    void readPastItsLimitIsNotJoined() {
        test::FakeClockScope clock(test::utc(2024, 1, 1));
        m_store->entries.insert(QStringLiteral("k"), QStringLiteral("v"));
        m_store->readDelayMs = 60000;  // this one hangs
        std::optional<SecureReadResult> stuck, fresh;
        auto readInto = [](std::optional<SecureReadResult>* out) -> QCoro::Task<> {
            *out = co_await SecureStorageService::instance().readChecked(QStringLiteral("k"));
        };
        auto first = readInto(&stuck);
        Clock::instance().advance(5000ms);
        test::settle();
        QVERIFY(stuck && stuck->status == SecureReadResult::Status::Failed);
        m_store->readDelayMs = 0;
        auto second = readInto(&fresh);
        test::settle();
        QVERIFY(fresh.has_value());
        QCOMPARE(fresh->status, SecureReadResult::Status::Found);
        QCOMPARE(m_store->readCount, 2);
        Clock::instance().advance(60000ms);  // let the stuck read end
        test::settle();
    }
};

QTEST_GUILESS_MAIN(TestSecureStorageService)
#include "tst_secure_storage_service.moc"
