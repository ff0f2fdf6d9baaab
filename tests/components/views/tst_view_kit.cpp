// The calendar, the action tile and the student lists under a real display.
#include "components/tav_table_calendar.h"
#include "core/row_reader.h"
#include "core/utils/app_haptics.h"
#include "kit/row_list_model.h"
#include "support/test_support.h"
#include "support/view_harness.h"

#include <QQuickStyle>
#include <QSignalSpy>
#include <ctime>

using namespace tavrin;
using namespace tavrin::test;

namespace {
// The model is a required property, so the window can only be created when the loader passes
// `model` as an initial property.
const QByteArray kCalendar = R"(
import QtQuick
import QtQuick.Controls
import Tavrin
ApplicationWindow {
    width: 400
    height: 480
    visible: true
    required property TavTableCalendarModel model
    TavTableCalendar { objectName: "calendar"; width: 392; x: 4; calendar: model }
}
)";

// The widths sit in pairs either side of a change of layout: 140 still shows its subtitle and 139
// does not, while 170 and 169 both do. All four tiles add to the one `taps` counter, so a tap
// wrongly taken by the disabled tile would show there. The row ends at 8 + 618 + 3 * 8 = 650,
// inside the 720 wide window.
const QByteArray kTiles = R"(
import QtQuick
import QtQuick.Controls
import Tavrin
ApplicationWindow {
    width: 720
    height: 300
    visible: true
    property int taps: 0
    Row {
        spacing: 8
        x: 8; y: 8
        GridActionButton { objectName: "t170"; width: 170; height: 140; label: "Retard"; subtitle: "Arrivée tardive"; icon: "schedule"; color: "#D97706"; onTapped: taps++ }
        GridActionButton { objectName: "t169"; width: 169; height: 140; label: "Renvoi"; subtitle: "Renvoi temporaire"; icon: "logout"; color: "#DC2626"; onTapped: taps++ }
        GridActionButton { objectName: "t140"; width: 140; height: 140; label: "Absence"; subtitle: "Appel du jour"; icon: "event_busy"; color: "#1E3A8A"; onTapped: taps++ }
        GridActionButton { objectName: "t139"; width: 139; height: 140; label: "Exclusion"; subtitle: "Exclusion définitive"; icon: "block"; color: "#7C3AED"; enabled: false; onTapped: taps++ }
    }
}
)";

// The two lists fill the window exactly (240 + 479 = 719). Each toggle is kept as
// "position:ticked" in order of arrival. `push` changes the array in place without a change
// signal, so the test reads `changes` after its clicks instead of waiting on it.
const QByteArray kLists = R"(
import QtQuick
import QtQuick.Controls
import Tavrin
ApplicationWindow {
    width: 719
    height: 400
    visible: true
    required property var emptyModel
    required property var studentModel
    property var changes: []
    Row {
        anchors.fill: parent
        NumberedStudentList { objectName: "empty"; width: 240; height: parent.height; students: emptyModel; tappable: true }
        NumberedStudentCheckboxList {
            objectName: "checks"
            width: 479; height: parent.height
            students: studentModel
            onChanged: (position, ticked) => changes.push(position + ":" + ticked)
        }
    }
}
)";

// A header over forty rows: a line of text and a blue band, then the rows in grey.
const QByteArray kHeadedList = R"(
import QtQuick
import QtQuick.Controls
import Tavrin
ApplicationWindow {
    width: 300
    height: 300
    visible: true
    color: "#FFFFFF"
    ListView {
        objectName: "list"
        anchors.fill: parent
        clip: true
        model: 40
        header: ListHeader {
            Text { text: "Mars 2025" }
            Rectangle { width: parent.width; height: visible ? 120 : 0; color: "#1E3A8A" }
        }
        delegate: Rectangle { width: ListView.view.width; height: 50; color: "#F1F5F9" }
    }
}
)";

// Sets the time zone of the whole process for the life of a scope. `tzset` has to follow each
// change of TZ so that the C library takes up the new value; the destructor leaves TZ unset, which
// means the system's own zone.
class ZoneScope {
public:
    explicit ZoneScope(const QByteArray& tz) { qputenv("TZ", tz); tzset(); }
    ~ZoneScope() { qunsetenv("TZ"); tzset(); }
};

// Day numbers alone could match a cell of a neighbouring month, hence the `inMonth` test first. A
// child without these properties reads as false and is passed over. The calendar given must
// already contain its `calendarGrid`.
QQuickItem* dayCell(QQuickItem* calendar, int dayNumber) {
    auto* grid = calendar->findChild<QQuickItem*>(QStringLiteral("calendarGrid"));
    for (QQuickItem* c : grid->childItems())
        if (c->property("inMonth").toBool() && c->property("dayNumber").toInt() == dayNumber) return c;
    return nullptr;
}
}  // namespace

// Each test loads its own window in a local ViewHarness, declared after the models the window
// uses: locals are destroyed in reverse order, so the window goes before its models.
class TestViewKit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this after every test function and every data row, so a QML warning fails the
    // row that raised it.
    void cleanup() { TAVRIN_NO_QML_WARNINGS(); }

    void calendarTapGivesTheDay_data() {
        QTest::addColumn<QByteArray>("tz");
        // Etc zone names carry the POSIX sign, the reverse of the usual one: Etc/GMT-3 is three
        // hours ahead of UTC. One zone on each side catches a date passed through UTC: midnight on
        // the 10th at UTC+3 is 21:00 on the 9th in UTC, and midnight UTC on the 10th is 19:00 on
        // the 9th at UTC-5.
        QTest::newRow("UTC+3") << QByteArray("Etc/GMT-3");
        QTest::newRow("UTC-5") << QByteArray("Etc/GMT+5");
    }
    void calendarTapGivesTheDay() {
        QFETCH(QByteArray, tz);
        // The zone is set before the clock, the model and the window exist, so all of them work in
        // it. 10:00 UTC is 13:00 or 05:00 local, the 12th in both zones.
        ZoneScope zone(tz);
        FakeClockScope clock(utc(2025, 3, 12, 10));
        TavTableCalendarModel model;
        model.setFocusedDay(QDate(2025, 3, 1));
        model.setSelectedDay(QDate(2025, 3, 20));
        // The test acts as the model's owner and turns the reported day into the selection. The
        // count of one below therefore also shows that `setSelectedDay` does not emit
        // `daySelected` again.
        connect(&model, &TavTableCalendarModel::daySelected, &model,
                [&model](const QDate& d) { model.setSelectedDay(d); });
        QSignalSpy taps(&model, &TavTableCalendarModel::daySelected);
        ViewHarness h;
        QQuickWindow* w = h.load(kCalendar, {{QStringLiteral("model"), QVariant::fromValue<QObject*>(&model)}});
        QVERIFY(w);
        auto* cal = h.find(QStringLiteral("calendar"));
        QCOMPARE(h.find(QStringLiteral("calendarTitle"))->property("text").toString(), QStringLiteral("Mars 2025"));
        if (tz == "Etc/GMT-3") screenshot(w, QStringLiteral("calendar"));
        QQuickItem* cell = dayCell(cal, 10);
        QVERIFY(cell);
        QTest::mouseClick(w, Qt::LeftButton, {}, centreOf(cell));
        QCOMPARE(taps.count(), 1);
        QCOMPARE(taps.at(0).at(0).toDate(), QDate(2025, 3, 10));
        // The empty cells before the 1st take no tap.
        auto* grid = cal->findChild<QQuickItem*>(QStringLiteral("calendarGrid"));
        // 1 March 2025 is a Saturday, so the grid's first cell lies before the 1st whether weeks
        // start on Monday or Sunday.
        QTest::mouseClick(w, Qt::LeftButton, {}, centreOf(grid->childItems().at(0)));
        QCOMPARE(taps.count(), 1);
    }

    // Scrolled out of sight, a list's header is no longer drawn, but it keeps its height so the rows stay
    // put; with one row of its pixels still in sight, or scrolled back, it is drawn again.
    void listHeaderDrawnOnlyInSight() {
        ViewHarness h;
        QQuickWindow* w = h.load(kHeadedList);
        QVERIFY(w);
        auto* list = h.find(QStringLiteral("list"));
        auto* head = list->property("headerItem").value<QQuickItem*>();
        QVERIFY(head);
        QCOMPARE(head->width(), 300.0);
        // A ListView places its header above the first row, at a negative y, so the header's y is
        // also the `contentY` that shows the list's top.
        const qreal top = head->y();
        const qreal height = head->height();
        QVERIFY(height > 120);
        // Gives null when the view holds no delegate for that index, as can happen to a row
        // scrolled far away.
        auto rowAt = [list](int index) {
            QQuickItem* row = nullptr;
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, index));
            return row;
        };
        QVERIFY(rowAt(0));
        const qreal firstY = rowAt(0)->y();
        const qreal contentHeight = list->property("contentHeight").toReal();
        const QColor blue(QStringLiteral("#1E3A8A"));
        const QColor grey(QStringLiteral("#F1F5F9"));

        struct Step {
            const char* where;
            qreal contentY;
            bool drawn;
            QColor topPixel;
        };
        // For a header 140 high, `top` is -140: at `contentY` -1 its last pixel row is the view's
        // first, and at 0 it has just left. The order matters, since the last step must bring back
        // a header already hidden. 1500 stays within the scrolling range, as forty rows of 50 make
        // 2000.
        const Step steps[] = {
            {"at the top", top, true, QColor(Qt::white)},
            {"one row of the band still in sight", top + height - 1, true, blue},
            {"just out of sight", top + height, false, grey},
            {"far down", top + 1500, false, grey},
            {"back to one row in sight", top + height - 1, true, blue},
        };
        for (const Step& step : steps) {
            list->setProperty("contentY", step.contentY);
            // Opacity and pixel are both polled, because the header may react only after
            // `contentY` has changed. The pixel is the middle of the list's top row, which tells
            // band from rows.
            QTRY_VERIFY2_WITH_TIMEOUT((head->opacity() > 0) == step.drawn, step.where, 1000);
            QTRY_VERIFY2_WITH_TIMEOUT(QColor(w->grabWindow().pixel(150, 0)) == step.topPixel, step.where, 1000);
            // Hiding the header through `visible` would fail here: the band's height is bound to
            // its own visibility, so it would drop from 120 to 0 and pull the rows up.
            QVERIFY2(head->height() == height, step.where);
            QVERIFY2(list->property("contentHeight").toReal() == contentHeight, step.where);
            // The first row may have been released when far down, so its position is compared only
            // while it exists.
            if (QQuickItem* first = rowAt(0)) QVERIFY2(first->y() == firstY, step.where);
        }
    }

    void tileLayoutsAndDisabledTile() {
        int haptics = 0;
        // The hook counts into a local by reference, so it is replaced by an empty one at the end
        // of the test, before the local goes.
        AppHaptics::setPlatformForTesting([&] { ++haptics; });
        ViewHarness h;
        QQuickWindow* w = h.load(kTiles);
        QVERIFY(w);
        auto subtitleShown = [&](const char* name) {
            return h.find(QString::fromLatin1(name))->findChild<QQuickItem*>(QStringLiteral("tileSubtitle"))->isVisible();
        };
        QVERIFY(subtitleShown("t170"));
        QVERIFY(subtitleShown("t169"));
        QVERIFY(subtitleShown("t140"));
        QVERIFY(!subtitleShown("t139"));
        screenshot(w, QStringLiteral("tiles"));
        QTest::mouseClick(w, Qt::LeftButton, {}, centreOf(h.find(QStringLiteral("t170"))));
        QCOMPARE(h.root()->property("taps").toInt(), 1);
        QCOMPARE(haptics, 1);
        auto* disabled = h.find(QStringLiteral("t139"));
        QTest::mousePress(w, Qt::LeftButton, {}, centreOf(disabled));
        QTest::qWait(50);
        // Looked at while the button is still held: a disabled tile must not change scale under
        // the press, and the release must then add neither tap nor haptic.
        QCOMPARE(disabled->childItems().at(0)->scale(), 1.0);
        QTest::mouseRelease(w, Qt::LeftButton, {}, centreOf(disabled));
        QCOMPARE(h.root()->property("taps").toInt(), 1);
        QCOMPARE(haptics, 1);
        AppHaptics::setPlatformForTesting({});
    }

    // The lists read the roles of a screen's model: `name` ("—" when empty) and `ticked`, which the model
    // decides (here: the id is among the chosen ones; a row without an id never is).
    void studentLists() {
        // The role functions hold this set by reference, so it is declared before the models and
        // outlives them.
        const QSet<QString> chosen{QStringLiteral("s1")};
        auto studentRoles = [&chosen] {
            return std::vector<RowListModel::Role>{
                RowListModel::field("name", {"name"}),
                RowListModel::computed("ticked", [&chosen](const Json& row) {
                    const auto id = rows::optText(row, {"id"});
                    return QVariant(id && chosen.contains(*id));
                }),
            };
        };
        RowListModel empty(studentRoles());
        RowListModel students(studentRoles());
        // One row per case: named and chosen, without a name and not chosen, and without an id.
        students.setRows({Json::parse(R"({"name":"Amani Kabeya","id":"s1"})"), Json::parse(R"({"id":"s2"})"),
                          Json::parse(R"({"name":"Sans id"})")});
        ViewHarness h;
        QQuickWindow* w = h.load(kLists, {{QStringLiteral("emptyModel"), QVariant::fromValue(&empty)},
                                          {QStringLiteral("studentModel"), QVariant::fromValue(&students)}});
        QVERIFY(w);
        QVERIFY(!h.find(QStringLiteral("empty"))->findChild<QQuickItem*>(QStringLiteral("studentList"))->isVisible());
        screenshot(w, QStringLiteral("lists"));
        auto* list = h.find(QStringLiteral("checks"))->findChild<QQuickItem*>(QStringLiteral("studentCheckList"));
        QVERIFY(list);
        // The third row has no id: its toggle is reported but it stays unticked.
        const QPoint third = list->mapToScene(QPointF(list->width() / 2, 2 * 68 + 30)).toPoint();
        // Rows are taken as 68 apart and hit 30 below their top, so the third is at 2 * 68 + 30 =
        // 166.
        QTest::mouseClick(w, Qt::LeftButton, {}, third);
        const QPoint first = list->mapToScene(QPointF(list->width() / 2, 30)).toPoint();
        QTest::mouseClick(w, Qt::LeftButton, {}, first);
        QStringList changes;
        for (const QVariant& v : h.root()->property("changes").toList()) changes.append(v.toString());
        // The signal carries the state asked for, the opposite of the one shown: the unticked
        // third row reports true, the ticked first row false.
        QCOMPARE(changes, (QStringList{"2:true", "0:false"}));
        // The boxes still show the model's ticks (nobody changed them).
        // Delegates hang below the list by their visual parents, not their object parents.
        std::function<QQuickItem*(QQuickItem*, const QString&)> below = [&below](QQuickItem* item, const QString& name) {
            for (QQuickItem* child : item->childItems()) {
                if (child->objectName() == name) return child;
                if (QQuickItem* found = below(child, name)) return found;
            }
            // The cast keeps every return of the lambda at one type; a bare `nullptr` would break
            // the deduction.
            return static_cast<QQuickItem*>(nullptr);
        };
        auto box = [&](int i) { return below(list, QStringLiteral("studentCheck_%1").arg(i)); };
        QVERIFY(box(0) && box(1) && box(2));
        QCOMPARE(box(0)->property("checked").toBool(), true);
        QCOMPARE(box(1)->property("checked").toBool(), false);
        QCOMPARE(box(2)->property("checked").toBool(), false);
        // The model ticks the third row (given an id): only that row is signalled and its box follows.
        students.setRow(2, Json::parse(R"({"name":"Sans id","id":"s1"})"));
        // The row now has the id "s1", which is in `chosen`, so its computed `ticked` becomes true
        // although the set itself never changed.
        QTRY_COMPARE(box(2)->property("checked").toBool(), true);
    }
};

int main(int argc, char** argv) {
    // The style has to be chosen before any QML that imports Qt Quick Controls is loaded, so it
    // comes ahead of the tests.
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QGuiApplication app(argc, argv);
    TestViewKit test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_view_kit.moc"
