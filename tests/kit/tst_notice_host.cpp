/*
 * Posts short notices through the UiHelpers shortcuts or straight to the NoticeHost singleton,
 * then moves a fake clock forward and checks which notice is current, its colour and how many wait
 * behind it. The host outlives each test, so it is emptied before and after every one, and no test
 * depends on what another left queued. Time moves only through advanceClock, which lets the tests
 * check both sides of a deadline to the millisecond. The later tests cover notices whose view is
 * null, destroyed or outside a window.
 */
#include "kit/notice_host.h"
#include "kit/ui_helpers.h"
#include "support/await.h"
#include "support/test_support.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

using namespace tavrin;
using namespace std::chrono_literals;
using tavrin::test::utc;

namespace {
const QColor errorColor = QColor::fromRgba(0xFF991B1B);
const QColor successColor = QColor::fromRgba(0xFF065F46);
}  // namespace

class TestNoticeHost : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        m_clock = std::make_unique<test::FakeClockScope>(utc(2025, 1, 6, 8, 0));
        QCoreApplication::processEvents();
        NoticeHost::instance().clear();
    }
    // The host is emptied while the fake clock still exists, so no notice is left on display when
    // that clock is destroyed.
    void cleanup() {
        NoticeHost::instance().clear();
        QCoreApplication::processEvents();
        m_clock.reset();
        QCoreApplication::processEvents();
    }

    void errorAndSuccessShowFourSecondsEach_data();
    void errorAndSuccessShowFourSecondsEach();
    void noticesWaitInOrder();
    void screensOwnNoticeKeepsItsColourAndDuration();
    void nothingForAViewThatIsGone();
    void waitingNoticeOfAClosedViewIsDropped();
    void itemOutOfItsWindowCountsAsGone();

private:
    NoticeHost& host() { return NoticeHost::instance(); }
    std::unique_ptr<test::FakeClockScope> m_clock;
};

void TestNoticeHost::errorAndSuccessShowFourSecondsEach_data() {
    QTest::addColumn<bool>("error");
    QTest::addColumn<QColor>("color");
    QTest::newRow("error") << true << errorColor;
    QTest::newRow("success") << false << successColor;
}

// The two advances add up to exactly 4000 ms: the notice is still up at 3999 and gone at 4000. The
// error text carries markup to check that the message comes back character for character.
void TestNoticeHost::errorAndSuccessShowFourSecondsEach() {
    QFETCH(bool, error);
    QFETCH(QColor, color);
    QObject view;
    if (error)
        UiHelpers::showError(&view, QStringLiteral("Erreur <b>x</b>"));
    else
        UiHelpers::showSuccess(&view, QStringLiteral("Enregistré"));
    QVERIFY(host().showing());
    QCOMPARE(host().background(), color);
    QCOMPARE(host().message(), error ? QStringLiteral("Erreur <b>x</b>") : QStringLiteral("Enregistré"));
    test::advanceClock(3999ms);
    QVERIFY(host().showing());
    test::advanceClock(1ms);
    QVERIFY(!host().showing());
}

void TestNoticeHost::noticesWaitInOrder() {
    QObject view;
    UiHelpers::showError(&view, QStringLiteral("un"));
    UiHelpers::showSuccess(&view, QStringLiteral("deux"));
    UiHelpers::showError(&view, QStringLiteral("trois"));
    QCOMPARE(host().message(), QStringLiteral("un"));
    // The notice on display is not counted as waiting: three posted, one showing, two left.
    QCOMPARE(host().waitingCount(), 2);
    test::advanceClock(4000ms);
    QCOMPARE(host().message(), QStringLiteral("deux"));
    QCOMPARE(host().background(), successColor);
    // A notice's time runs from when it appears, not from when it was posted: "deux" starts at
    // 4000 ms, is still there at 6000 and gives way at 8000.
    test::advanceClock(2000ms);
    QCOMPARE(host().message(), QStringLiteral("deux"));
    test::advanceClock(2000ms);
    QCOMPARE(host().message(), QStringLiteral("trois"));
    QCOMPARE(host().background(), errorColor);
    test::advanceClock(4000ms);
    QVERIFY(!host().showing());
    // The host starts again after running dry.
    UiHelpers::showSuccess(&view, QStringLiteral("quatre"));
    QCOMPARE(host().message(), QStringLiteral("quatre"));
}

void TestNoticeHost::screensOwnNoticeKeepsItsColourAndDuration() {
    QObject view;
    host().show(&view, QStringLiteral("Appuyez encore"), QColor(0xFF323232), 2000);
    UiHelpers::showError(&view, QStringLiteral("ensuite"));
    QCOMPARE(host().background(), QColor(0xFF323232));
    test::advanceClock(1999ms);
    QCOMPARE(host().message(), QStringLiteral("Appuyez encore"));
    test::advanceClock(1ms);
    QCOMPARE(host().message(), QStringLiteral("ensuite"));
}

void TestNoticeHost::nothingForAViewThatIsGone() {
    // The spy is in place before the first call, so a zero count shows the refused notices never
    // became current, even briefly.
    QSignalSpy changed(&host(), &NoticeHost::currentChanged);
    UiHelpers::showError(nullptr, QStringLiteral("perdu"));
    QQuickItem detached;  // an item that is in no window is not shown
    UiHelpers::showSuccess(&detached, QStringLiteral("perdu aussi"));
    QVERIFY(!host().showing());
    QCOMPARE(host().waitingCount(), 0);
    QCOMPARE(changed.count(), 0);
}

void TestNoticeHost::waitingNoticeOfAClosedViewIsDropped() {
    QObject first;
    auto closing = std::make_unique<QObject>();
    QObject last;
    UiHelpers::showError(&first, QStringLiteral("un"));
    UiHelpers::showError(closing.get(), QStringLiteral("jamais"));
    UiHelpers::showSuccess(&last, QStringLiteral("trois"));
    closing.reset();
    // Once "un" ends, "trois" appears at once: the dropped notice takes up no four-second turn of
    // its own.
    test::advanceClock(4000ms);
    QCOMPARE(host().message(), QStringLiteral("trois"));
    QCOMPARE(host().waitingCount(), 0);
}

void TestNoticeHost::itemOutOfItsWindowCountsAsGone() {
    // The window is declared first so that both items are destroyed before it; otherwise its
    // content item, their QObject parent, would delete objects living on the stack.
    QQuickWindow window;
    QQuickItem page(window.contentItem());
    QQuickItem other(window.contentItem());
    UiHelpers::showError(&other, QStringLiteral("un"));
    UiHelpers::showError(&page, QStringLiteral("retiré"));
    QCOMPARE(host().waitingCount(), 1);
    // Only the visual parent is cleared; the item is still alive, so this case differs from a
    // destroyed view.
    page.setParentItem(nullptr);  // the page leaves the window before its turn
    test::advanceClock(4000ms);
    QVERIFY(!host().showing());
    QCOMPARE(host().waitingCount(), 0);
}

// QQuickWindow needs a GUI application object, which this macro creates.
QTEST_MAIN(TestNoticeHost)
#include "tst_notice_host.moc"
