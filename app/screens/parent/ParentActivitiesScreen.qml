import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tavrin

// The parent's "Activités" tab: the child's day by calendar day. Every rule lives in
// ParentActivitiesScreenState; this view only lays out and binds.
Page {
    id: page
    objectName: "parentActivitiesScreen"
    background: Rectangle { color: AppTheme.background }
    header: TavAppBar {
        title: "Activités"
        implyBackButton: false
    }

    ParentActivitiesScreenState {
        id: screen
        view: page
    }

    BusyIndicator {
        objectName: "childProgress"
        anchors.centerIn: parent
        running: screen.loading
        visible: running
        Material.accent: AppTheme.primary
    }

    Column {
        objectName: "noChild"
        anchors.centerIn: parent
        width: parent.width - 48
        visible: !screen.loading && screen.noChild
        spacing: 12
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "person_off"
            size: 64
            color: AppTheme.textSecondary
        }
        PlainLabel {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "Aucun élève lié à ce compte.\nContactez le secrétariat."
            color: AppTheme.textSecondary
            font.pixelSize: 16
        }
    }

    Item {
        anchors.fill: parent
        visible: !screen.loading && !screen.noChild

        OfflineBanner {
            id: band
            objectName: "offlineBanner"
            anchors.top: parent.top
            visible: screen.offline
            height: visible ? implicitHeight : 0
            lastUpdateText: screen.lastUpdateText
        }

        ListView {
            id: day
            objectName: "dayList"
            anchors.top: band.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            clip: true
            bottomMargin: 16
            // The rows stay while another day loads (hidden), so the list keeps its place; once it has
            // loaded, its first rows come into view.
            model: screen.entries
            readonly property real columnWidth: Math.min(width - 2 * AppTheme.cardMarginH, 720)
            readonly property bool dayLoading: screen.dayLoading
            onDayLoadingChanged: if (!dayLoading) dayReveal.restart()

            DayRowsReveal {
                id: dayReveal
                listView: day
            }

            header: ListHeader {
                topPadding: 8
                spacing: 8
                TavTableCalendar {
                    objectName: "dayCalendar"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(parent.width - 16, 560)
                    calendar: screen.calendar
                    cellMargin: 4
                    todayBorderWidth: 2
                }
                PlainLabel {
                    objectName: "dayHeading"
                    x: (parent.width - day.columnWidth) / 2
                    width: day.columnWidth
                    text: screen.heading
                    font.pixelSize: 18
                    font.bold: true
                    wrapMode: Text.WordWrap
                }
            }

            delegate: Item {
                id: row
                required property int index
                required property string kind
                required property string title
                required property string subtitle
                required property string color
                required property string icon
                required property bool tappable
                width: day.width
                visible: !screen.dayLoading
                height: (row.kind === "heading" ? headingLabel.implicitHeight + 14
                         : row.kind === "holiday" ? holiday.height : activity.height) + 8

                PlainLabel {
                    id: headingLabel
                    objectName: "sectionHeading"
                    visible: row.kind === "heading"
                    x: (row.width - day.columnWidth) / 2
                    y: 12
                    width: day.columnWidth
                    text: row.title
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    color: AppTheme.primary
                }
                Rectangle {
                    id: holiday
                    objectName: "holidayBox"
                    visible: row.kind === "holiday"
                    x: (row.width - day.columnWidth) / 2
                    y: 4
                    width: day.columnWidth
                    height: holidayText.implicitHeight + 24
                    radius: 12
                    color: "#FFF7ED"
                    border.color: "#FDBA74"
                    Icon {
                        id: holidayIcon
                        anchors.left: parent.left
                        anchors.leftMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        name: "event_busy"
                        color: row.color
                    }
                    PlainLabel {
                        id: holidayText
                        objectName: "holidayTitle"
                        anchors.left: holidayIcon.right
                        anchors.leftMargin: 10
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.title
                        font.bold: true
                        color: row.color
                        wrapMode: Text.WordWrap
                    }
                }
                ParentActivityCard {
                    id: activity
                    objectName: "activityCard_" + row.index
                    visible: row.kind === "card"
                    x: (row.width - day.columnWidth) / 2
                    y: 4
                    width: day.columnWidth
                    title: row.title
                    subtitle: row.subtitle
                    accent: row.color
                    iconName: row.icon || "event"
                    tappable: row.tappable
                    onTapped: screen.tapEntry(row.index)
                }
            }

            footer: Item {
                width: day.width
                height: screen.showEmpty ? 300 : 0
                EmptyState {
                    objectName: "dayEmpty"
                    anchors.fill: parent
                    visible: !screen.dayLoading && screen.showEmpty
                    message: screen.emptyMessage
                    icon: screen.emptyIcon
                    iconSize: 56
                }
            }
        }

        // While a day loads: a progress indicator centred under the day's heading, kept in view.
        BusyIndicator {
            objectName: "dayProgress"
            anchors.horizontalCenter: parent.horizontalCenter
            y: day.y + (day.headerItem ? Math.max(0, Math.min(day.height - height, day.headerItem.y
                                                               + day.headerItem.height - day.contentY + 24))
                                       : 0)
            running: screen.dayLoading
            visible: running
            Material.accent: AppTheme.primary
        }
    }
}
