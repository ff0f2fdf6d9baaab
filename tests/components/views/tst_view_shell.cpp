// The shell frame under a real display: rail or bottom bar by width, which pages exist, the slide, and the
// connectivity notice over the app.
#include "components/connectivity_overlay.h"
#include "platform/link_monitor.h"
#include "services/connectivity_service.h"
#include "support/fake_link_monitor.h"
#include "support/test_support.h"
#include "support/view_harness.h"

#include <QQuickStyle>

using namespace tavrin;
using namespace tavrin::test;
using namespace Qt::StringLiterals;

namespace {
// Loads small QML windows through ViewHarness, drives them by resizing, clicking and advancing a
// faked clock, and reads the outcome from root properties and from items found by object name. The
// shell window keeps its own record: pages count themselves in and out of alive, and a tap signal
// is appended to taps before it moves index. Layout, slides and notices may settle a few frames
// later, so such checks retry instead of reading once. Warnings gathered by the harness are turned
// into failures after each test.
const QByteArray kShell = R"(
import QtQuick
import QtQuick.Controls
import Tavrin
ApplicationWindow {
    id: win
    width: 719
    height: 600
    visible: true
    property int index: 0
    property int alive: 0
    property int created: 0
    property var taps: []
    component Page: Rectangle {
        property string name
        color: AppTheme.background
        Component.onCompleted: { win.alive++; win.created++ }
        Component.onDestruction: win.alive--
        PlainLabel { anchors.centerIn: parent; text: parent.name }
    }
    AdaptiveShell {
        objectName: "shell"
        anchors.fill: parent
        currentIndex: win.index
        onTap: i => { win.taps.push(i); win.index = i }
        items: [
            { icon: "home", activeIcon: "home", label: "Accueil" },
            { icon: "class", activeIcon: "class", label: "Classes" },
            { icon: "message", activeIcon: "message", label: "Messages" },
            { icon: "person_outline", activeIcon: "person", label: "Profil" }
        ]
        pages: [
            Component { Page { name: "Accueil" } },
            Component { Page { name: "Classes" } },
            Component { Page { name: "Messages" } },
            Component { Page { name: "Profil" } }
        ]
    }
}
)";

// The button lies near the top, under the place where the notice comes to rest, and clicks tells
// whether a press reached it.
const QByteArray kOverlay = R"(
import QtQuick
import QtQuick.Controls
import Tavrin
ApplicationWindow {
    width: 719
    height: 400
    visible: true
    property int clicks: 0
    ConnectivityOverlay {
        anchors.fill: parent
        Rectangle {
            anchors.fill: parent
            color: AppTheme.background
            Button { objectName: "under"; x: 40; y: 20; width: 300; height: 60; text: "Sous"; onClicked: clicks++ }
        }
    }
}
)";

// The rail with the longest labels of the role homes, the first one chosen (drawn larger and bolder).
const QByteArray kLongLabels = R"(
import QtQuick
import QtQuick.Controls
import Tavrin
ApplicationWindow {
    width: 1280
    height: 600
    visible: true
    AdaptiveShell {
        anchors.fill: parent
        currentIndex: 0
        items: [
            { icon: "notifications_none", activeIcon: "notifications_none", label: "Notifications" },
            { icon: "calendar_today", activeIcon: "calendar_today", label: "Activités" },
            { icon: "payments", activeIcon: "payments", label: "Paiements" }
        ]
        pages: [ Component { Item {} }, Component { Item {} }, Component { Item {} } ]
    }
}
)";

// Copies the window's JavaScript array into typed integers so that a whole sequence can be
// compared; it is empty while nothing was reported.
QList<int> taps(QObject* root) {
    QList<int> out;
    for (const QVariant& v : root->property("taps").toList()) out.append(v.toInt());
    return out;
}
}  // namespace

class TestViewShell : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after every test function and data row, once the local harness is gone, so warnings
    // given while the window is torn down count too. The list is cleared as it is read, so one
    // row's warnings don't fail the next.
    void cleanup() { TAVRIN_NO_QML_WARNINGS(); }

    void layoutByWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("rail");
        QTest::addColumn<int>("pagesAlive");
        // The two widths sit on either side of the switch. With the rail all four pages exist at
        // once; with the bottom bar only the current one does.
        QTest::newRow("720 is wide") << 720 << true << 4;
        QTest::newRow("719 is narrow") << 719 << false << 1;
    }
    void layoutByWidth() {
        QFETCH(int, width);
        QFETCH(bool, rail);
        QFETCH(int, pagesAlive);
        ViewHarness h;
        // The initial property replaces the 719 written in the QML before the window is first
        // shown, so no resize takes place yet.
        QQuickWindow* w = h.load(kShell, {{QStringLiteral("width"), width}});
        QVERIFY(w);
        // The pager exists only with the bottom bar, so its absence stands for the rail.
        QCOMPARE(h.find(QStringLiteral("shellPager")) == nullptr, rail);
        QTRY_COMPARE(h.root()->property("alive").toInt(), pagesAlive);
        screenshot(w, rail ? QStringLiteral("rail") : QStringLiteral("bottombar"));
        // Resizing across 720 switches at once.
        w->setWidth(rail ? 719 : 720);
        // The row is now turned round: the one that began at 720 must gain a pager at 719, the
        // other must lose it at 720.
        QTRY_COMPARE(h.find(QStringLiteral("shellPager")) == nullptr, !rail);
        // Pages have to follow the layout as well: going narrow drops three of the four, going
        // wide creates the missing three.
        QTRY_COMPARE(h.root()->property("alive").toInt(), rail ? 1 : 4);
    }

    // Every label of the rail is shown whole, the chosen one too.
    void railLabelsAreWhole() {
        ViewHarness h;
        QQuickWindow* w = h.load(kLongLabels);
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QStringList seen;
        QList<QQuickItem*> all{w->contentItem()};
        // The list grows while it is walked, which visits the whole visual tree level by level. An
        // index is used because appending would invalidate iterators.
        for (qsizetype i = 0; i < all.size(); ++i) all << all[i]->childItems();
        for (QQuickItem* item : all) {
            // Matching by class name catches Text and the types derived from it without needing
            // Qt's private headers.
            if (!item->inherits("QQuickText")) continue;
            const QString text = item->property("text").toString();
            if (text != u"Notifications"_s && text != u"Activités"_s && text != u"Paiements"_s) continue;
            seen << text;
            QVERIFY2(!item->property("truncated").toBool(), qPrintable(text + u" is cut short"_s));
        }
        // Guards against a loop that checked nothing: a missing label, or one drawn twice, changes
        // the count.
        QCOMPARE(seen.size(), 3);
        screenshot(w, QStringLiteral("rail-long-labels"));
    }

    void barTapSlidesAndReportsPassedPages() {
        ViewHarness h;
        QQuickWindow* w = h.load(kShell);
        QVERIFY(w);
        auto* pager = h.find(QStringLiteral("shellPager"));
        QVERIFY(pager);
        // The fourth item of the bottom bar.
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() * 7 / 8, w->height() - 30));
        // Four equal items put the fourth between about 539 and 719, and the click falls at 629.
        // With no tap recorded, value(0) gives 0, so the comparison fails cleanly rather than
        // reading past the end.
        QCOMPARE(taps(h.root()).value(0), 3);
        // Long enough for the slide to start but not to finish, so a jump straight to the page
        // would be caught below.
        QTest::qWait(100);
        QVERIFY(pager->property("contentX").toReal() < 3 * 719.0);  // still sliding
        // Each page is as wide as the window, so the fourth starts at 3 * 719 = 2157.
        QTRY_COMPARE(pager->property("contentX").toReal(), 3 * 719.0);
        // The first 3 is the tap itself; 1, 2 and 3 are reported as the pager passes those pages.
        // The handler writes each one to index, so index drops back to 1 on the way and the slide
        // must still end on the fourth page.
        QCOMPARE(taps(h.root()), (QList<int>{3, 1, 2, 3}));
        QCOMPARE(h.root()->property("index").toInt(), 3);
        QTRY_COMPARE(h.root()->property("alive").toInt(), 1);  // only the page in view exists
    }

    void pagerComesOnScreenOnTheCurrentIndex() {
        ViewHarness h;
        // At 900 the window opens with the rail, so no pager exists until it is narrowed.
        QQuickWindow* w = h.load(kShell, {{QStringLiteral("width"), 900}, {QStringLiteral("index"), 0}});
        QVERIFY(w);
        h.root()->setProperty("index", 2);  // chosen on the rail
        w->setWidth(600);
        auto* pager = h.find(QStringLiteral("shellPager"));
        // The assignment is intended: each retry looks the pager up again, since the lookup just
        // above may come before it is created.
        QTRY_VERIFY(pager = h.find(QStringLiteral("shellPager")));
        QTRY_COMPARE(pager->property("contentX").toReal(), 2 * 600.0);
        // Leaves time for a late report. Checked at once, the next two lines could pass before a
        // new pager announced its first page.
        QTest::qWait(300);
        QCOMPARE(h.root()->property("index").toInt(), 2);
        // A report of page 0 would mean that the pager started at the first page and could have
        // overwritten the choice made on the rail.
        QVERIFY(!taps(h.root()).contains(0));
    }

    void offlineNoticeLetsTouchesThrough() {
        // The clock is faked before the window exists, so the notice's delays are passed by
        // advance instead of real waiting. Declared before the harness, it also outlives the
        // window.
        FakeClockScope clock(utc(2025, 3, 5, 9, 0));
        auto monitor = std::make_shared<FakeLinkMonitor>(LinkTypes{LinkType::None});
        // The service is shared by the whole process, so the fake goes in before loading and the
        // overlay starts offline.
        ConnectivityService::instance().setMonitorForTesting(monitor);
        ViewHarness h;
        QQuickWindow* w = h.load(kOverlay);
        QVERIFY(w);
        auto* state = h.root()->findChild<ConnectivityOverlayState*>();
        QVERIFY(state);
        auto* notice = h.find(QStringLiteral("connectivityNotice"));
        QVERIFY(notice);
        QTRY_VERIFY(notice->isVisible());
        QCOMPARE(notice->property("color").value<QColor>(), QColor(0x99, 0x1B, 0x1B));
        // The notice slides in, so its resting place is awaited before the picture and the click.
        QTRY_COMPARE(notice->y(), 8.0);
        screenshot(w, QStringLiteral("offline"));
        auto* under = h.find(QStringLiteral("under"));
        QTest::mouseClick(w, Qt::LeftButton, {}, centreOf(under));
        // The click aims at the button's centre, (190, 50), while the notice is showing; a notice
        // that took the press would leave the count at 0.
        QCOMPARE(h.root()->property("clicks").toInt(), 1);

        monitor->setLinks({LinkType::Ethernet});
        QTRY_COMPARE(notice->property("color").value<QColor>(), QColor(0x06, 0x5F, 0x46));
        screenshot(w, QStringLiteral("backonline"));
        // Leaving happens in two steps: after 3000 ms the state asks the notice to slide out, but
        // the item is still there.
        Clock::instance().advance(std::chrono::milliseconds(3000));
        QTRY_VERIFY(!state->slidIn());
        // A further 350 ms covers the slide out, after which the item itself must be hidden.
        Clock::instance().advance(std::chrono::milliseconds(350));
        QTRY_VERIFY(!notice->isVisible());
        // The service outlives this test, so the fake monitor is taken out again.
        ConnectivityService::instance().setMonitorForTesting(nullptr);
    }
};

// Written by hand because the style has to be chosen before any QML importing Qt Quick Controls is
// loaded.
int main(int argc, char** argv) {
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QGuiApplication app(argc, argv);
    TestViewShell test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_view_shell.moc"
