// The tab model of every role's home: taps within the tabs are shown, others ignored.
#include "screens/shared/shell_state.h"

#include <QSignalSpy>
#include <QTest>

using namespace tavrin;

class TestShellState : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void taps_data() {
        QTest::addColumn<QList<int>>("taps");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("changes");
        QTest::newRow("starts on the first tab") << QList<int>{} << 0 << 0;
        QTest::newRow("a tab") << QList<int>{2} << 2 << 1;
        QTest::newRow("the last tab") << QList<int>{3} << 3 << 1;
        QTest::newRow("the same tab again") << QList<int>{1, 1} << 1 << 1;
        QTest::newRow("past the last tab") << QList<int>{2, 4} << 2 << 1;
        QTest::newRow("negative") << QList<int>{-1} << 0 << 0;
        QTest::newRow("back to the first") << QList<int>{3, 0} << 0 << 2;
    }
    void taps() {
        QFETCH(QList<int>, taps);
        QFETCH(int, shown);
        QFETCH(int, changes);
        ShellState state;
        state.setCount(4);
        QSignalSpy spy(&state, &ShellState::currentIndexChanged);
        for (int tap : taps) state.onTap(tap);
        QCOMPARE(state.currentIndex(), shown);
        QCOMPARE(spy.count(), changes);
    }

    // A frame with fewer tabs than the one shown goes back to the first.
    void fewerTabs() {
        ShellState state;
        state.onTap(1);
        QCOMPARE(state.currentIndex(), 0);  // no tabs yet: nothing to show
        state.setCount(4);
        state.onTap(3);
        QSignalSpy spy(&state, &ShellState::currentIndexChanged);
        state.setCount(2);
        QCOMPARE(state.currentIndex(), 0);
        QCOMPARE(spy.count(), 1);
    }
};

QTEST_MAIN(TestShellState)
#include "tst_shell_state.moc"
