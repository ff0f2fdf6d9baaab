import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tavrin

// "Activités pédagogiques": the month calendar, the type chips and the day's heading head one scrolling
// list of class headers and activity cards. Every rule lives in SecretaireActivitesScreenState; this view
// only lays out and binds.
Page {
    id: page
    objectName: "secretaireActivitesScreen"
    background: Rectangle { color: AppTheme.background }
    header: TavAppBar {
        title: "Activités pédagogiques"
        implyBackButton: true
    }

    SecretaireActivitesScreenState {
        id: screen
        view: page
    }

    // While a load runs the body is only the progress indicator.
    BusyIndicator {
        objectName: "activitesProgress"
        anchors.centerIn: parent
        running: screen.loading
        visible: running
        Material.accent: AppTheme.primary
    }

    ListView {
        id: list
        objectName: "activitesList"
        anchors.fill: parent
        visible: !screen.loading
        clip: true
        bottomMargin: 16
        model: screen.rows
        readonly property real columnWidth: Math.min(width - 2 * AppTheme.cardMarginH, 720)
        readonly property real columnX: (width - columnWidth) / 2

        header: ListHeader {
            topPadding: 8
            spacing: 8
            TavTableCalendar {
                objectName: "activitesCalendar"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width - 16, 560)
                calendar: screen.calendar
                cellMargin: 4
                todayBorderWidth: 2
            }
            Row {
                objectName: "typeFilters"
                x: list.columnX
                spacing: 8
                Repeater {
                    model: screen.filters
                    delegate: TavChip {
                        required property string modelData
                        objectName: "filterChip_" + modelData
                        text: modelData
                        Accessible.name: modelData
                        checked: screen.filter === modelData
                        onClicked: {
                            screen.selectFilter(modelData)
                            checked = Qt.binding(() => screen.filter === modelData)
                        }
                    }
                }
            }
            TavDivider { x: list.columnX; width: list.columnWidth }
            PlainLabel {
                objectName: "activitesHeading"
                x: list.columnX
                width: list.columnWidth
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
            required property string className
            required property string subjectName
            required property string teacherLine
            required property string badgeText
            required property string badgeColor
            required property string dueLine
            required property string emptyText
            width: list.width
            height: (kind === "header" ? headerRow.height + 16 : kind === "empty" ? emptyLabel.implicitHeight + 12 : card.height + 8)

            Row {
                id: headerRow
                visible: row.kind === "header"
                x: list.columnX
                y: 12
                spacing: 8
                Rectangle { width: 4; height: 20; radius: 2; color: AppTheme.primary; anchors.verticalCenter: parent.verticalCenter }
                PlainLabel {
                    objectName: "classHeader"
                    text: row.className
                    font.bold: true
                    font.pixelSize: 16
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            PlainLabel {
                id: emptyLabel
                objectName: "noActivity"
                visible: row.kind === "empty"
                x: list.columnX + 12
                y: 2
                width: list.columnWidth - 12
                text: row.emptyText
                color: AppTheme.textSecondary
                font.italic: true
                wrapMode: Text.WordWrap
            }
            TavCard {
                id: card
                objectName: "activityCard"
                visible: row.kind === "entry"
                x: list.columnX
                y: 4
                width: list.columnWidth
                height: details.implicitHeight + 24
                Column {
                    id: details
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.right: chevron.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    Row {
                        spacing: 8
                        Rectangle {
                            id: badge
                            objectName: "typeBadge"
                            readonly property color tone: row.badgeColor
                            width: badgeLabel.implicitWidth + 12
                            height: badgeLabel.implicitHeight + 4
                            radius: 6
                            color: Qt.rgba(tone.r, tone.g, tone.b, 0.12)
                            anchors.verticalCenter: parent.verticalCenter
                            PlainLabel {
                                id: badgeLabel
                                objectName: "typeBadgeText"
                                anchors.centerIn: parent
                                text: row.badgeText
                                color: badge.tone
                                font.pixelSize: 11
                                font.bold: true
                            }
                        }
                        PlainLabel {
                            objectName: "activitySubject"
                            text: row.subjectName
                            font.bold: true
                            elide: Text.ElideRight
                            width: Math.min(implicitWidth, details.width - badge.width - 8)
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    PlainLabel {
                        objectName: "activityTeacher"
                        width: parent.width
                        text: row.teacherLine
                        color: AppTheme.textSecondary
                        elide: Text.ElideRight
                    }
                    PlainLabel {
                        objectName: "activityDue"
                        visible: row.dueLine !== ""
                        width: parent.width
                        text: row.dueLine
                        color: AppTheme.textSecondary
                        font.pixelSize: 12
                    }
                }
                Icon {
                    id: chevron
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    name: "chevron_right"
                    color: AppTheme.textSecondary
                }
            }
        }

        footer: Item {
            width: list.width
            height: list.count === 0 ? 160 : 0
            PlainLabel {
                objectName: "noClass"
                anchors.centerIn: parent
                visible: list.count === 0
                text: "Aucune classe disponible"
                color: AppTheme.textSecondary
            }
        }
    }
}
