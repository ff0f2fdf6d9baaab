// The time-limit race: which end settles it, what the caller gets, where a late result goes, and when the
// caller goes on. An operation that ends first hands its caller the result in the same turn of the event
// loop (every request of the app waits through a race: a turn more per request adds up); a limit that runs
// out resumes the caller from the event loop, on the real clock and on the settable one.
#include "core/time_limit.h"

#include "support/await.h"
#include "support/test_support.h"

#include <QTest>
#include <coroutine>
#include <stdexcept>

using namespace tavrin;
using namespace std::chrono_literals;

namespace {

// An operation's end, given by the test: open() ends the wait of the coroutine suspended on it.
struct Gate {
    std::coroutine_handle<> waiting;
    void open() { std::exchange(waiting, {}).resume(); }
};

// The awaiter of a gate (awaiters are taken by value).
struct GateWait {
    Gate* gate;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) noexcept { gate->waiting = h; }
    void await_resume() const noexcept {}
};

QCoro::Task<int> gated(Gate& gate, int value, bool fail) {
    co_await GateWait{&gate};
    if (fail) throw std::runtime_error("refused");
    co_return value;
}

QCoro::Task<int> readyNow(int value) { co_return value; }

struct Outcome {
    bool done = false;
    TimeLimited<int> result;
};

QCoro::Task<> race(QCoro::Task<int> work, std::chrono::milliseconds limit, Outcome& out,
                   std::function<void(TimeLimited<int>)> late = {}) {
    auto raced = raceTimeLimit(std::move(work), limit, std::move(late));
    out.result = co_await std::move(raced);
    out.done = true;
}

}  // namespace

class TestTimeLimit : public QObject {
    Q_OBJECT

private slots:
    void operationFirst_data() {
        QTest::addColumn<bool>("fakeClock");
        QTest::addColumn<bool>("fail");
        QTest::newRow("real clock, value") << false << false;
        QTest::newRow("real clock, failure") << false << true;
        QTest::newRow("settable clock, value") << true << false;
        QTest::newRow("settable clock, failure") << true << true;
    }
    // The operation ends before the limit: its caller has the result (or the error) as soon as it ends, with
    // no event processed in between, and nothing is left to time out afterwards.
    void operationFirst() {
        QFETCH(bool, fakeClock);
        QFETCH(bool, fail);
        std::optional<test::FakeClockScope> clock;
        if (fakeClock) clock.emplace(test::utc(2026, 3, 2, 8, 0));
        Gate gate;
        Outcome out;
        bool lateCalled = false;
        auto work = gated(gate, 7, fail);
        auto running = race(std::move(work), 5s, out, [&](TimeLimited<int>) { lateCalled = true; });
        QVERIFY(!out.done);
        gate.open();
        QVERIFY(out.done);
        if (fail) {
            QCOMPARE(out.result.end, TimeLimited<int>::End::Failed);
            QVERIFY(out.result.error);
            QVERIFY(!out.result.value);
        } else {
            QCOMPARE(out.result.end, TimeLimited<int>::End::Finished);
            QCOMPARE(out.result.value, std::optional<int>(7));
        }
        if (fakeClock) test::advanceClock(10s);
        test::settle();
        QVERIFY(!lateCalled);
    }

    // The operation already ended when the race starts: settled at once.
    void operationAlreadyEnded() {
        Outcome out;
        auto work = readyNow(3);
        auto running = race(std::move(work), 5s, out);
        QVERIFY(out.done);
        QCOMPARE(out.result.value, std::optional<int>(3));
    }

    void limitFirst_data() {
        QTest::addColumn<bool>("fakeClock");
        QTest::newRow("real clock") << false;
        QTest::newRow("settable clock") << true;
    }
    // The limit runs out first: the caller goes on from the event loop with TimedOut, and the operation's
    // later end goes to `late` only.
    void limitFirst() {
        QFETCH(bool, fakeClock);
        std::optional<test::FakeClockScope> clock;
        if (fakeClock) clock.emplace(test::utc(2026, 3, 2, 8, 0));
        Gate gate;
        Outcome out;
        std::optional<TimeLimited<int>> late;
        auto work = gated(gate, 9, false);
        auto running = race(std::move(work), fakeClock ? 5s : 1ms, out, [&](TimeLimited<int> r) { late = std::move(r); });
        if (fakeClock) {
            test::advanceClock(4s);
            QVERIFY(!out.done);
            test::advanceClock(1s);
        }
        QVERIFY(test::waitUntil([&] { return out.done; }));
        QCOMPARE(out.result.end, TimeLimited<int>::End::TimedOut);
        QVERIFY(!out.result.value);
        QVERIFY(!late);
        gate.open();
        QVERIFY(late);
        QCOMPARE(late->end, TimeLimited<int>::End::Finished);
        QCOMPARE(late->value, std::optional<int>(9));
    }
};

QTEST_GUILESS_MAIN(TestTimeLimit)
#include "tst_time_limit.moc"
