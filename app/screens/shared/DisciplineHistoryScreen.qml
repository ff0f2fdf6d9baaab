import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tavrin

// "Historique Disciplinaire", pushed over a home: the offline band, the month calendar, the five type chips
// and the day's cards. Every rule lives in DisciplineHistoryScreenState; this view lays out and binds.
Page {
    id: page
    objectName: "disciplineHistoryScreen"
    background: Rectangle {
        id: pageFloor
        color: "#F1F5F9"
    }

    DisciplineHistoryScreenState {
        id: screen
        view: page
    }

    header: TavAppBar {
        title: "Historique Disciplinaire"
        implyBackButton: true
    }

    OfflineBanner {
        id: band
        objectName: "offlineBanner"
        visible: screen.offline
        lastUpdateText: screen.lastUpdateText
        anchors.top: parent.top
        height: visible ? implicitHeight : 0
    }

    BusyIndicator {
        objectName: "historyProgress"
        anchors.centerIn: parent
        running: screen.loading
        visible: running
        Material.accent: AppTheme.primary
    }

    ListView {
        id: list
        objectName: "historyList"
        anchors.top: band.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        visible: !screen.loading
        clip: true
        bottomMargin: 16
        model: screen.logs
        // Another day keeps the list's place; its first rows then come into view.
        DayRowsReveal {
            id: dayReveal
            listView: list
        }
        Connections {
            target: screen.calendar
            function onDaySelected() { dayReveal.restart() }
        }
        header: ListHeader {
            spacing: 8
            TavTableCalendar {
                objectName: "historyCalendar"
                width: Math.min(parent.width - 16, 560)
                anchors.horizontalCenter: parent.horizontalCenter
                calendar: screen.calendar
            }
            Flickable {
                objectName: "typeChips"
                width: parent.width
                height: chipRow.height
                contentWidth: chipRow.width + 32
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                Row {
                    id: chipRow
                    x: 16
                    spacing: 8
                    Repeater {
                        model: screen.types
                        TavChip {
                            required property string modelData
                            objectName: "typeChip_" + modelData
                            Accessible.name: modelData
                            text: modelData
                            checkable: false
                            checked: screen.selectedType === modelData
                            onClicked: screen.changeTypeFilter(modelData)
                        }
                    }
                }
            }
            TavDivider { width: parent.width }
            Column {
                objectName: "historyEmpty"
                visible: list.count === 0
                width: parent.width - 48
                anchors.horizontalCenter: parent.horizontalCenter
                topPadding: 32
                spacing: 12
                Icon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: screen.emptyIcon
                    size: 48
                    color: "#9CA3AF"
                }
                TavText {
                    objectName: "historyEmptyText"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: screen.emptyText
                    color: "#9CA3AF"
                }
            }
        }
        delegate: Item {
            id: entry
            required property int index
            required property string headline
            required property string typeText
            required property string typeColor
            required property color typeTint
            required property string motif
            required property string author
            required property string timeText
            required property bool deletable
            width: ListView.view.width
            height: card.height + 2 * AppTheme.cardMarginV
            TavCard {
                id: card
                objectName: "historyCard_" + entry.index
                backdrop: pageFloor.color
                width: Math.min(entry.width - 2 * AppTheme.cardMarginH, 720)
                height: content.implicitHeight + 28
                x: (entry.width - width) / 2
                y: AppTheme.cardMarginV
                Column {
                    id: content
                    x: 16
                    y: 14
                    width: parent.width - 32
                    spacing: 6
                    Item {
                        width: parent.width
                        height: Math.max(nameLine.implicitHeight, badge.height, deleteButton.visible ? 32 : 0)
                        PlainLabel {
                            id: nameLine
                            objectName: "historyHeadline"
                            anchors.left: parent.left
                            anchors.right: badge.left
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            text: entry.headline
                            elide: Text.ElideRight
                            font.pixelSize: 15
                            font.weight: Font.Bold
                            color: AppTheme.textPrimary
                        }
                        Rectangle {
                            id: badge
                            anchors.right: deleteButton.visible ? deleteButton.left : parent.right
                            anchors.rightMargin: deleteButton.visible ? 4 : 0
                            anchors.verticalCenter: parent.verticalCenter
                            width: badgeText.implicitWidth + 16
                            height: badgeText.implicitHeight + 6
                            radius: 8
                            color: entry.typeTint
                            PlainLabel {
                                id: badgeText
                                objectName: "historyBadge"
                                anchors.centerIn: parent
                                text: entry.typeText
                                color: entry.typeColor
                                font.pixelSize: 12
                                font.weight: Font.DemiBold
                            }
                        }
                        ToolButton {
                            id: deleteButton
                            objectName: "deleteLogButton"
                            visible: entry.deletable
                            width: 32
                            height: 32
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            Accessible.name: "Supprimer l'action de " + entry.headline
                            contentItem: Icon {
                                name: "delete_outline"
                                size: 20
                                color: "#DC2626"
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                            }
                            onClicked: screen.deleteLog(entry.index)
                        }
                    }
                    PlainLabel {
                        objectName: "historyMotif"
                        visible: entry.motif.length > 0
                        width: parent.width
                        text: "Motif : " + entry.motif
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        color: AppTheme.textSecondary
                    }
                    Item {
                        width: parent.width
                        height: authorLine.implicitHeight
                        PlainLabel {
                            id: authorLine
                            objectName: "historyAuthor"
                            anchors.left: parent.left
                            anchors.right: timeLine.left
                            anchors.rightMargin: 8
                            text: entry.author
                            elide: Text.ElideRight
                            color: AppTheme.textSecondary
                            font.pixelSize: 12
                        }
                        TavText {
                            id: timeLine
                            objectName: "historyTime"
                            anchors.right: parent.right
                            text: entry.timeText
                            color: AppTheme.textSecondary
                            font.pixelSize: 12
                        }
                    }
                }
            }
        }
    }

    TavConfirmDialog { objectName: "deleteLogConfirm"; question: screen.deleteQuestion }
}
