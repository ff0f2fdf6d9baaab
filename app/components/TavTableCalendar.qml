import QtQuick
import Tavrin

// The month calendar: header with the French month and year between two chevrons, the weekday row
// "LUN" .. "DIM", and the days of the month only. The grid, the bounds and the days come from
// `calendar` (a TavTableCalendarModel of the screen model), so days stay QDate; a tap asks the model.
Item {
    id: root
    required property TavTableCalendarModel calendar
    property real cellMargin: 2
    property real todayBorderWidth: 1
    readonly property real cellSize: width / 7

    implicitWidth: 360
    implicitHeight: header.height + weekdays.height + calendar.weekCount * cellSize
    clip: true

    Item {
        id: header
        width: parent.width
        height: 52
        TavText {
            anchors.centerIn: parent
            objectName: "calendarTitle"
            text: root.calendar.title
            font.pixelSize: 17
            font.bold: true
            color: AppTheme.textPrimary
        }
        ChevronButton {
            objectName: "calendarPrevious"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            iconName: "chevron_left"
            Accessible.name: "Mois précédent"
            enabled: root.calendar.canGoPrevious
            onClicked: root.calendar.previousMonth()
        }
        ChevronButton {
            objectName: "calendarNext"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            iconName: "chevron_right"
            Accessible.name: "Mois suivant"
            enabled: root.calendar.canGoNext
            onClicked: root.calendar.nextMonth()
        }
    }
    Row {
        id: weekdays
        anchors.top: header.bottom
        height: 32
        Repeater {
            model: root.calendar.weekdayLabels
            TavText {
                required property string modelData
                required property int index
                width: root.cellSize
                height: weekdays.height
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: modelData
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: index >= 5 ? AppTheme.fieldHint : AppTheme.textSecondary
            }
        }
    }
    Item {
        id: page
        anchors.top: weekdays.bottom
        width: parent.width
        height: root.calendar.weekCount * root.cellSize

        Grid {
            id: grid
            objectName: "calendarGrid"
            columns: 7
            Repeater {
                id: cells
                model: root.calendar
                Item {
                    id: cell
                    required property int index
                    required property int dayNumber
                    required property bool inMonth
                    required property bool isToday
                    required property bool isSelected
                    required property bool isWeekend
                    required property bool selectable
                    required property bool inRange
                    width: root.cellSize
                    height: root.cellSize
                    Accessible.role: inMonth ? Accessible.Button : Accessible.NoRole
                    Accessible.name: inMonth ? String(dayNumber) : ""
                    Accessible.onPressAction: if (cell.inMonth && cell.selectable) root.calendar.tapCell(cell.index)
                    Rectangle {
                        anchors.fill: parent
                        anchors.topMargin: root.cellMargin
                        anchors.bottomMargin: root.cellMargin
                        visible: cell.inMonth && cell.inRange
                        color: AppTheme.paleBlue
                    }
                    Rectangle {
                        anchors.fill: parent
                        anchors.margins: root.cellMargin
                        visible: cell.inMonth
                        radius: width / 2
                        color: cell.isSelected ? AppTheme.primary : "transparent"
                        border.width: cell.isToday && !cell.isSelected ? root.todayBorderWidth : 0
                        border.color: AppTheme.primary
                    }
                    TavText {
                        anchors.centerIn: parent
                        visible: cell.inMonth
                        text: cell.dayNumber
                        font.pixelSize: 14
                        font.bold: cell.isToday || cell.isSelected
                        color: cell.isSelected ? "white"
                             : !cell.selectable ? "#D1D5DB"
                             : cell.isToday ? AppTheme.primary
                             : cell.isWeekend ? AppTheme.fieldHint : AppTheme.textPrimary
                    }
                    // A tap chooses the day; a horizontal swipe turns the month. Once the pointer moves sideways the
                    // swipe keeps it, so inside a horizontal pager (the narrow shell) the calendar's swipe wins,
                    // while a vertical drag still scrolls the page around the calendar.
                    MouseArea {
                        anchors.fill: parent
                        enabled: cell.inMonth
                        property real pressX: 0
                        property bool swiped: false
                        onPressed: mouse => {
                            pressX = mouse.x
                            swiped = false
                            preventStealing = false
                        }
                        onPositionChanged: mouse => {
                            if (Math.abs(mouse.x - pressX) > 4) preventStealing = true
                        }
                        onReleased: mouse => {
                            const dx = mouse.x - pressX
                            preventStealing = false
                            if (Math.abs(dx) > 4) swiped = true
                            if (dx > 48 && root.calendar.canGoPrevious) {
                                grid.x = -root.width / 3
                                root.calendar.previousMonth()
                            } else if (dx < -48 && root.calendar.canGoNext) {
                                grid.x = root.width / 3
                                root.calendar.nextMonth()
                            }
                        }
                        onClicked: if (!swiped && cell.selectable) root.calendar.tapCell(cell.index)
                    }
                }
            }
        }
        // The month change slides the new grid in over 300 ms.
        NumberAnimation {
            id: slideIn
            target: grid
            property: "x"
            duration: 300
            easing.type: Easing.OutCubic
            to: 0
        }
        Connections {
            target: root.calendar
            function onPageChanged() { slideIn.start() }
        }

    }
}
