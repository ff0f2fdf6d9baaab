/*
 * Checks the offline and back-online notices of ConnectivityOverlayState on a fake clock, so their
 * seconds pass without waiting. Scripted tests hand it first answers and link values directly,
 * while others bind it with start() to ConnectivityService over a fake link monitor. Events are
 * processed after the clock moves, so that due work runs before the state is looked at. The
 * service is a singleton, so tests that replace its monitor end by setting it to null.
 */
#include "components/connectivity_overlay.h"
#include "platform/link_monitor.h"
#include "services/connectivity_service.h"
#include "support/fake_link_monitor.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QTest>
#include <memory>

using namespace tavrin;
using namespace std::chrono_literals;

namespace {
// R/G: red or green notice in place; r/g: sliding out; -: no notice.
QChar look(const ConnectivityOverlayState& s) {
    // Tested first, so a hidden notice reads the same whatever its link and slide values are.
    if (!s.showNotice()) return u'-';
    if (s.isOnline()) return s.slidIn() ? u'G' : u'g';
    return s.slidIn() ? u'R' : u'r';
}

// Steps: f0/f1 first isOnline answer, l0/l1 stream value, +N advance the clock by N ms.
QString run(ConnectivityOverlayState& s, const QString& script) {
    // One letter is added per step, so an expected string is as long as its script has steps.
    QString seen;
    for (const QString& step : script.split(u' ', Qt::SkipEmptyParts)) {
        if (step.startsWith(u'+')) {
            Clock::instance().advance(std::chrono::milliseconds(step.mid(1).toInt()));
        } else if (step.startsWith(u'f')) {
            s.firstAnswer(step.at(1) == u'1');
        } else if (step.startsWith(u'l')) {
            s.linkChanged(step.at(1) == u'1');
        }
        // Runs what the step queued, so the letter shows the state after it and not halfway.
        QCoreApplication::processEvents();
        seen += look(s);
    }
    return seen;
}
}  // namespace

class TestConnectivityOverlay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sequences_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");
        // The offline notice has no time limit: 10 s later it is still in place.
        QTest::newRow("started offline: red at once") << "f0 +10000" << "RR";
        QTest::newRow("started online: nothing") << "f1 +10000" << "--";
        QTest::newRow("second online value stays hidden") << "f1 l1 +5000" << "---";
        // Green holds at 2999 ms, starts to slide at 3000 (g), is still sliding 349 ms later and
        // is gone at 350.
        QTest::newRow("back online: green 3 s, then slides away")
            << "f0 l1 +2999 +1 +349 +1" << "RGGgg-";
        QTest::newRow("lost again within the 3 s: red and it stays") << "f0 l1 +1000 l0 +5000" << "RGGRR";
        // The loss comes 100 ms into the 350 ms slide. The next second runs past its end, so a
        // hide left pending would take the red notice away.
        QTest::newRow("lost during the slide-out: red stays") << "f0 l1 +3000 +100 l0 +1000" << "RGggRR";
        // The second online value comes at 1000 ms, so green lasts until 4000 ms: still G at 3999,
        // g one millisecond later.
        QTest::newRow("back online twice restarts the 3 s") << "f0 l1 +1000 l1 +2999 +1 +350" << "RGGGGg-";
        QTest::newRow("offline period closed: next online hidden") << "f0 l1 +3000 +350 l1" << "RGg--";
        // A repeated offline value changes nothing, and an offline period known from the stream
        // alone still earns the green notice.
        QTest::newRow("offline from the stream only") << "f1 l0 l0 l1 +3000 +350" << "-RRGg-";
        // Once the stream has given a value, a late first answer is ignored, here and in the next
        // row.
        QTest::newRow("stale offline first answer after online value") << "l1 f0 +5000" << "---";
        QTest::newRow("stale online first answer after offline value") << "l0 f1 +5000" << "RRR";
        QTest::newRow("first answer counts once") << "f1 f0" << "--";
    }
    void sequences() {
        QFETCH(QString, script);
        QFETCH(QString, expected);
        // Declared before the state, so it is destroyed after it and the state lives wholly on the
        // fake clock.
        test::FakeClockScope clock(test::utc(2025, 3, 5, 9, 0));
        ConnectivityOverlayState state;
        QCOMPARE(run(state, script), expected);
    }

    void noticeTextsFollowTheLink() {
        test::FakeClockScope clock(test::utc(2025, 3, 5, 9, 0));
        ConnectivityOverlayState state;
        state.firstAnswer(false);
        QCOMPARE(state.noticeText(), QStringLiteral("Aucune connexion Internet détectée. Mode hors-ligne activé."));
        state.linkChanged(true);
        QCOMPARE(state.noticeText(), QStringLiteral("Connexion Internet rétablie."));
    }

    void boundToTheConnectivityService() {
        test::FakeClockScope clock(test::utc(2025, 3, 5, 9, 0));
        auto monitor = std::make_shared<FakeLinkMonitor>(LinkTypes{LinkType::None});
        ConnectivityService::instance().setMonitorForTesting(monitor);
        ConnectivityOverlayState state;
        state.start();
        state.start();  // once only
        // The first answer comes through the event loop, hence the retry.
        QTRY_VERIFY(state.showNotice());  // the first answer: no link
        QVERIFY(!state.isOnline());
        monitor->setLinks({LinkType::Wifi});
        QTRY_VERIFY(state.isOnline());
        QVERIFY(state.showNotice());
        // Two advances with events run between them: the 350 ms of the slide-out count only from
        // the moment the 3 s have ended.
        Clock::instance().advance(3000ms);
        QCoreApplication::processEvents();
        Clock::instance().advance(350ms);
        QTRY_VERIFY(!state.showNotice());
        ConnectivityService::instance().setMonitorForTesting(nullptr);
    }

    // A link monitor whose first reading comes after the overlay has asked (a platform layer that answers
    // late): until then the link counts as up, so nothing shows; a first reading of a link then says nothing
    // either (never "Connexion Internet rétablie."), a first reading of no link shows the offline notice.
    void firstReadingComesLate_data() {
        QTest::addColumn<LinkTypes>("reading");
        QTest::addColumn<QString>("expected");  // before the reading, then at 0 s, 1 s, 3.5 s after it
        QTest::newRow("a link") << LinkTypes{LinkType::Ethernet} << "----";
        QTest::newRow("no link") << LinkTypes{LinkType::None} << "-RRR";
    }
    void firstReadingComesLate() {
        QFETCH(LinkTypes, reading);
        QFETCH(QString, expected);
        test::FakeClockScope clock(test::utc(2025, 3, 5, 9, 0));
        // An empty set means no reading yet, unlike LinkType::None, which is a reading of no link.
        auto monitor = std::make_shared<FakeLinkMonitor>(LinkTypes{});
        ConnectivityService::instance().setMonitorForTesting(monitor);
        ConnectivityOverlayState state;
        state.start();
        // Several rounds let the overlay's question go through while the monitor still has nothing
        // to say, so the first letter is taken before the reading.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        QString seen(look(state));
        monitor->setLinks(reading);
        QCoreApplication::processEvents();
        seen += look(state);
        // The steps add up to 3.5 s, past the 3.35 s a green notice would last, so red in the last
        // letter is no leftover of one.
        for (const auto step : {1000ms, 2500ms}) {
            Clock::instance().advance(step);
            QCoreApplication::processEvents();
            seen += look(state);
        }
        QCOMPARE(seen, expected);
        // The text counts only while the notice is shown; a hidden one may hold either.
        QVERIFY(!state.showNotice() || state.noticeText() != ConnectivityOverlayState::backOnlineText());
        ConnectivityService::instance().setMonitorForTesting(nullptr);
    }

    void overlayGoneWhileHiding() {
        test::FakeClockScope clock(test::utc(2025, 3, 5, 9, 0));
        // Held by pointer so that it can be destroyed in the middle of the slide-out.
        auto state = std::make_unique<ConnectivityOverlayState>();
        state->firstAnswer(false);
        state->linkChanged(true);
        Clock::instance().advance(3000ms);  // slide-out pending
        QCoreApplication::processEvents();
        QVERIFY(!state->slidIn());
        state.reset();
        // One second goes past the 350 ms still due. Nothing is compared afterwards: the test
        // passes if the pending step does not touch the destroyed state.
        Clock::instance().advance(1000ms);  // the pending steps find the overlay gone
        QCoreApplication::processEvents();
    }
};

// No window is opened, so a core application with its event queue is enough.
QTEST_GUILESS_MAIN(TestConnectivityOverlay)
#include "tst_connectivity_overlay.moc"
