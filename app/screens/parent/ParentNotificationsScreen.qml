import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tavrin

// The parent's "Notifications" tab: the month's notifications grouped by day, and the month navigation.
// Every rule lives in ParentNotificationsScreenState; this view only lays out and binds.
Page {
    id: page
    objectName: "parentNotificationsScreen"
    background: Rectangle { color: AppTheme.background }
    header: TavAppBar {
        title: "Notifications"
        implyBackButton: false
    }

    ParentNotificationsScreenState {
        id: screen
        view: page
    }

    Rectangle {
        id: band
        objectName: "monthBand"
        width: parent.width
        height: 44
        color: "#E5E7EB"
        Row {
            anchors.centerIn: parent
            spacing: 8
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "calendar_month"
                size: 18
                color: AppTheme.textSecondary
            }
            PlainLabel {
                objectName: "monthLabel"
                anchors.verticalCenter: parent.verticalCenter
                text: screen.monthLabel
                color: AppTheme.textSecondary
                font.weight: Font.DemiBold
            }
        }
    }

    BusyIndicator {
        objectName: "monthProgress"
        anchors.centerIn: parent
        running: screen.loading
        visible: running
        Material.accent: AppTheme.primary
    }

    ListView {
        id: list
        objectName: "notificationList"
        anchors.top: band.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: !screen.loading
        clip: true
        topMargin: 8
        model: screen.entries
        readonly property real columnWidth: Math.min(width - 2 * AppTheme.cardMarginH, 720)

        header: Column {
            width: list.width
            visible: screen.empty
            height: visible ? implicitHeight : 0
            topPadding: 48
            bottomPadding: 24
            spacing: 8
            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "notifications_off"
                size: 56
                color: AppTheme.textSecondary
            }
            PlainLabel {
                objectName: "emptyMonth"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Aucune notification\n" + screen.emptySubtitle
                color: AppTheme.textSecondary
            }
        }

        delegate: Item {
            id: row
            required property string kind
            required property string title
            required property string body
            required property string time
            required property bool today
            width: list.width
            height: kind === "heading" ? 34 : kind === "card" ? bubble.implicitHeight + 12 : 12
            PlainLabel {
                objectName: "dayHeading"
                visible: row.kind === "heading"
                x: (row.width - list.columnWidth) / 2
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 4
                text: row.title
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: AppTheme.textSecondary
            }
            ParentNotificationBubble {
                id: bubble
                objectName: "notificationCard"
                visible: row.kind === "card"
                x: (row.width - list.columnWidth) / 2
                y: 6
                width: list.columnWidth
                title: row.title
                body: row.body
                time: row.time
                today: row.today
            }
        }

        footer: Column {
            width: list.width
            topPadding: 12
            bottomPadding: 16
            spacing: 12
            TavDivider { width: parent.width }
            Row {
                x: (parent.width - list.columnWidth) / 2
                width: list.columnWidth
                spacing: 12
                ParentMonthButton {
                    objectName: "previousMonthButton"
                    width: screen.currentMonth ? parent.width : (parent.width - parent.spacing) / 2
                    text: "Mois précédent"
                    iconName: "arrow_back"
                    onClicked: screen.allerMoisPrecedent()
                }
                ParentMonthButton {
                    objectName: "nextMonthButton"
                    iconAfter: true
                    visible: !screen.currentMonth
                    width: (parent.width - parent.spacing) / 2
                    text: "Mois suivant"
                    iconName: "arrow_forward"
                    onClicked: screen.allerMoisSuivant()
                }
            }
        }
    }
}
