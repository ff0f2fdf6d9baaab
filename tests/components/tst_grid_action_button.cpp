/*
 * Checks the state object behind an action tile: the layout and subtitle chosen from its width,
 * and what press, release and tap do when it is enabled or not. init() puts a counter in place of
 * the platform's haptic call before each test, and the tests read that counter beside the object's
 * signals; cleanup() takes it out again.
 */
#include "components/grid_action_button.h"
#include "core/utils/app_haptics.h"

#include <QSignalSpy>
#include <QTest>

using namespace tavrin;
using Layout = GridActionButtonState::Layout;

class TestGridActionButton : public QObject {
    Q_OBJECT
    int m_haptics = 0;
private Q_SLOTS:
    void init() {
        m_haptics = 0;
        // The callback captures this and would stay set after the test, hence the empty one passed
        // in cleanup().
        AppHaptics::setPlatformForTesting([this] { ++m_haptics; });
    }
    void cleanup() { AppHaptics::setPlatformForTesting({}); }

    void layoutByWidth_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<Layout>("layout");
        QTest::addColumn<bool>("subtitle");
        QTest::newRow("170 full") << 170.0 << Layout::Full << true;
        QTest::newRow("169 compact") << 169.0 << Layout::Compact << true;
        // The limit is compared as a real number: 169.9 rounded to 170 would give Full.
        QTest::newRow("169.9 compact") << 169.9 << Layout::Compact << true;
        QTest::newRow("140 compact with subtitle") << 140.0 << Layout::Compact << true;
        QTest::newRow("139 without subtitle") << 139.0 << Layout::CompactNoSubtitle << false;
        QTest::newRow("wide") << 400.0 << Layout::Full << true;
    }
    void layoutByWidth() {
        QFETCH(qreal, width);
        QFETCH(Layout, layout);
        QFETCH(bool, subtitle);
        GridActionButtonState tile;
        tile.setWidth(width);
        QCOMPARE(tile.layout(), layout);
        QCOMPARE(tile.showSubtitle(), subtitle);
        QCOMPARE(tile.isCompact(), layout != Layout::Full);
    }

    void enabledTileTapsWithHaptic() {
        GridActionButtonState tile;
        // -1 means that the signal did not come; 0 would mean that it came before the haptic,
        // since the slot copies the counter while tap() is still running.
        int hapticsAtTap = -1;
        connect(&tile, &GridActionButtonState::tapped, this, [&] { hapticsAtTap = m_haptics; });
        tile.press();
        QVERIFY(tile.isPressed());
        tile.release();
        QVERIFY(!tile.isPressed());
        tile.tap();
        QCOMPARE(hapticsAtTap, 1);  // the haptic tap comes first, then the tap
    }

    void disabledTileSendsNothing() {
        GridActionButtonState tile;
        tile.setEnabled(false);
        QSignalSpy taps(&tile, &GridActionButtonState::tapped);
        QSignalSpy pressed(&tile, &GridActionButtonState::pressedChanged);
        tile.press();
        tile.tap();
        tile.release();
        QCOMPARE(taps.count(), 0);
        QCOMPARE(pressed.count(), 0);
        QCOMPARE(m_haptics, 0);
    }

    void disablingWhilePressedReleases() {
        GridActionButtonState tile;
        tile.press();
        // No release() follows, so setEnabled(false) itself has to clear the pressed state.
        tile.setEnabled(false);
        QVERIFY(!tile.isPressed());
    }
};

QTEST_GUILESS_MAIN(TestGridActionButton)
#include "tst_grid_action_button.moc"
