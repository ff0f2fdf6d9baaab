import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tavrin

// "Messages Envoyés": the offline band, the month calendar, the heading of the chosen day and its
// messages; a floating add button. Every rule lives in MessagesScreenState; this view lays out and binds.
Page {
    id: page
    objectName: "messagesScreen"
    background: Rectangle { color: "#F1F5F9" }

    MessagesScreenState {
        id: screen
        view: page
    }

    // The composer: the model opens one per tap of the add button (and owns its model); the view shows it.
    Component { id: composeSheet; ComposeBottomSheet {} }
    Connections {
        target: screen
        function onComposeOpened(sheet) { composeSheet.createObject(page, { form: sheet }) }
    }

    header: TavAppBar {
        title: "Messages Envoyés"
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
        objectName: "messagesProgress"
        anchors.centerIn: parent
        running: screen.loading
        visible: running
        Material.accent: AppTheme.primary
    }

    ListView {
        id: list
        objectName: "messageList"
        anchors.top: band.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        visible: !screen.loading
        clip: true
        bottomMargin: 88
        model: screen.messages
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
                objectName: "messagesCalendar"
                width: Math.min(parent.width - 16, 560)
                anchors.horizontalCenter: parent.horizontalCenter
                calendar: screen.calendar
                cellMargin: 4
                todayBorderWidth: 2
            }
            TavText {
                objectName: "messagesHeading"
                x: 16
                text: screen.heading
                color: AppTheme.textPrimary
                font.pixelSize: 17
                font.weight: Font.Bold
            }
            TavText {
                objectName: "messagesEmpty"
                visible: list.count === 0
                width: parent.width - 48
                anchors.horizontalCenter: parent.horizontalCenter
                topPadding: 32
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: screen.emptyText
                color: AppTheme.textSecondary
            }
        }
        delegate: Item {
            id: entry
            required property int index
            required property string title
            required property string body
            required property string targetLabel
            required property string dateText
            width: ListView.view.width
            height: card.height + 2 * AppTheme.cardMarginV
            TavCard {
                id: card
                objectName: "messageCard_" + entry.index
                width: Math.min(entry.width - 2 * AppTheme.cardMarginH, 720)
                height: content.implicitHeight + 28
                x: (entry.width - width) / 2
                y: AppTheme.cardMarginV
                Column {
                    id: content
                    x: 16
                    y: 14
                    width: parent.width - 32 - (deleteButton.visible ? deleteButton.width + 8 : 0)
                    spacing: 6
                    PlainLabel {
                        objectName: "messageTitle"
                        width: parent.width
                        text: entry.title
                        elide: Text.ElideRight
                        font.pixelSize: 15
                        font.weight: Font.Bold
                        color: AppTheme.textPrimary
                    }
                    PlainLabel {
                        width: parent.width
                        text: entry.body
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        color: AppTheme.textSecondary
                    }
                    Item {
                        width: parent.width
                        height: badge.height
                        Rectangle {
                            id: badge
                            width: badgeText.implicitWidth + 16
                            height: badgeText.implicitHeight + 6
                            radius: 8
                            color: "#1A1E3A8A"
                            PlainLabel {
                                id: badgeText
                                objectName: "messageBadge"
                                anchors.centerIn: parent
                                text: entry.targetLabel
                                color: AppTheme.primary
                                font.pixelSize: 12
                                font.weight: Font.DemiBold
                            }
                        }
                        TavText {
                            anchors.right: parent.right
                            anchors.verticalCenter: badge.verticalCenter
                            text: entry.dateText
                            color: AppTheme.textSecondary
                            font.pixelSize: 12
                        }
                    }
                }
                ToolButton {
                    id: deleteButton
                    objectName: "deleteMessageButton"
                    visible: screen.canDelete
                    anchors.right: parent.right
                    anchors.rightMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    Accessible.name: "Supprimer " + entry.title
                    contentItem: Icon { name: "delete_outline"; color: "#DC2626"; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                    onClicked: screen.deleteMessage(entry.index)
                }
            }
        }
    }

    TavFab {
        objectName: "newMessageButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        iconName: "add"
        Accessible.name: "Nouveau Message"
        onClicked: screen.openComposeSheet()
    }

    TavConfirmDialog { objectName: "deleteConfirm"; question: screen.deleteQuestion }
}
