#include "services/secure_storage_service.h"
#include "services/task_wait.h"
#include "support/in_memory_secure_store.h"
#include "support/test_support.h"

#include <QTest>
#include <qcoro/qcorotask.h>

using namespace tavrin;
using namespace std::chrono_literals;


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
};

QTEST_GUILESS_MAIN(TestSecureStorageService)
#include "tst_secure_storage_service.moc"
