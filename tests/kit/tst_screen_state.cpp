// The screen base's rules: "latest answer wins" with two delayed answers in both orders, the guard that
// stops a coroutine whose screen or view went away during its wait, and the freed heap handed back when a load
// ends.
#include "core/clock.h"
#include "kit/screen_state.h"
#include "support/await.h"
#include "support/test_support.h"

#include <QFile>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include <qcoro/qcorotask.h>

using namespace tavrin;
using namespace std::chrono_literals;

namespace {

// A screen that asks for a value and waits `delay` for the answer (a request of the backend, played by the
// settable clock). Every answer that arrives is saved (its own copy); only the newest request's is shown.
class LookupScreen : public ScreenState {
public:
    using ScreenState::ScreenState;

    QStringList saved;
    QString shown;
    int shownChanges = 0;

    QCoro::Task<> ask(QString answer, std::chrono::milliseconds delay) {
        auto guard = alive();
        const quint64 request = newRequest();
        auto wait = Clock::instance().sleep(delay);
        co_await std::move(wait);
        if (!guard) co_return;
        saved << answer;
        if (!isLatest(request)) co_return;
        shown = answer;
        ++shownChanges;
    }
};

// This process's resident memory in KiB (/proc/self/statm), -1 when it cannot be read.
qint64 residentKb() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * 4 : -1;
}

}  // namespace

class TestScreenState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The older request is asked first; its answer comes before or after the newer one's. The newer always
    // shows, and is the only one ever shown; the older is still saved.
    void newerAnswerWins_data() {
        QTest::addColumn<int>("olderDelayMs");
        QTest::addColumn<int>("newerDelayMs");
        QTest::addColumn<QStringList>("savedOrder");
        QTest::newRow("older answers first") << 100 << 300 << QStringList{"older", "newer"};
        QTest::newRow("newer answers first") << 300 << 100 << QStringList{"newer", "older"};
    }
    void newerAnswerWins() {
        QFETCH(int, olderDelayMs);
        QFETCH(int, newerDelayMs);
        QFETCH(QStringList, savedOrder);
        test::FakeClockScope clock(test::utc(2025, 3, 7, 9));
        LookupScreen screen;
        auto older = screen.ask(QStringLiteral("older"), std::chrono::milliseconds(olderDelayMs));
        auto newer = screen.ask(QStringLiteral("newer"), std::chrono::milliseconds(newerDelayMs));

        test::advanceClock(std::chrono::milliseconds(std::min(olderDelayMs, newerDelayMs)));
        test::settle();
        QCOMPARE(screen.saved.size(), 1);
        QCOMPARE(screen.shown, newerDelayMs < olderDelayMs ? QStringLiteral("newer") : QString());

        test::advanceClock(std::chrono::milliseconds(std::abs(olderDelayMs - newerDelayMs)));
        test::settle();
        QVERIFY(older.isReady() && newer.isReady());
        QCOMPARE(screen.saved, savedOrder);
        QCOMPARE(screen.shown, QStringLiteral("newer"));
        QCOMPARE(screen.shownChanges, 1);
    }

    // A screen gone during the wait, or whose view is gone, changes nothing afterwards; a screen that never
    // had a view goes on.
    void guardAfterTheWait_data() {
        QTest::addColumn<QString>("gone");
        QTest::addColumn<bool>("goesOn");
        QTest::newRow("no view, still there") << "nothing" << true;
        QTest::newRow("view still there") << "nothing, with a view" << true;
        QTest::newRow("view gone") << "view" << false;
        QTest::newRow("screen gone") << "screen" << false;
    }
    void guardAfterTheWait() {
        QFETCH(QString, gone);
        QFETCH(bool, goesOn);
        test::FakeClockScope clock(test::utc(2025, 3, 7, 9));
        auto view = std::make_unique<QObject>();
        auto screen = std::make_unique<LookupScreen>();
        if (gone != QLatin1String("nothing")) screen->setView(view.get());
        QStringList* saved = &screen->saved;
        bool goneScreen = false;
        auto asking = screen->ask(QStringLiteral("answer"), 200ms);
        if (gone == QLatin1String("view")) view.reset();
        if (gone == QLatin1String("screen")) {
            // The saved list dies with the screen: watch the guard through the task ending without a crash.
            screen.reset();
            goneScreen = true;
        }
        test::advanceClock(200ms);
        test::settle();
        QVERIFY(asking.isReady());
        if (goneScreen) return;  // the task ended without touching the deleted screen (ASan would say)
        QCOMPARE(saved->size(), goesOn ? 1 : 0);
        QCOMPARE(screen->shown, goesOn ? QStringLiteral("answer") : QString());
    }

    // Start runs the screen's own start once; notices go to the view once one is set.
    void startOnceAndNoticeView() {
        struct Counting : ScreenState {
            int starts = 0;
            void onStart() override { ++starts; }
        } screen;
        QCOMPARE(screen.noticeView(), static_cast<QObject*>(&screen));
        screen.start();
        screen.componentComplete();
        screen.start();
        QCOMPARE(screen.starts, 1);
        QVERIFY(screen.started());
        {
            QObject view;
            screen.setView(&view);
            QCOMPARE(screen.noticeView(), &view);
        }
        // The view gone, its notices are dropped rather than shown elsewhere.
        QCOMPARE(screen.noticeView(), static_cast<QObject*>(nullptr));
        QVERIFY(!screen.isShown());
    }

    // 16 MiB of small blocks freed inside the heap (a block still in use above them keeps the C library from
    // giving them back by itself) stay resident until a load ends; then they are handed back, once the event
    // that ended the load has been handled.
    void loadEndHandsFreedHeapBack() {
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
        // Only the C library's own heap is handed back; the address sanitizer's allocator keeps a heap of its own.
        QSKIP("needs the C library's own heap");
#endif
        struct Loading : ScreenState {
            using ScreenState::setLoading;
        } screen;
        constexpr int kBlocks = 4096;
        constexpr size_t kBlockSize = 4000;
        std::vector<char*> blocks;
        for (int i = 0; i < kBlocks; ++i) {
            blocks.push_back(static_cast<char*>(std::malloc(kBlockSize)));
            QVERIFY(blocks.back());
            std::memset(blocks.back(), 1, kBlockSize);
        }
        for (int i = 0; i + 1 < kBlocks; ++i) std::free(blocks[size_t(i)]);
        QCoreApplication::processEvents();
        const qint64 held = residentKb();
        QVERIFY(held > 0);
        screen.setLoading(true);
        QCoreApplication::processEvents();
        QVERIFY2(residentKb() > held - 4096, "the heap was handed back while loading");
        screen.setLoading(false);
        QTRY_VERIFY2(residentKb() < held - 8192, qPrintable(QStringLiteral("resident %1 KiB, %2 KiB before")
                                                                .arg(residentKb()).arg(held)));
        std::free(blocks.back());
    }
};

QTEST_GUILESS_MAIN(TestScreenState)
#include "tst_screen_state.moc"
