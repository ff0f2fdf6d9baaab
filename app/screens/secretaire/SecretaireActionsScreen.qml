import QtQuick
import QtQuick.Controls
import Tavrin

// "Gestion": the secretariat's management tiles. Which tiles show, and what a tap opens, is decided by
// SecretaireActionsScreenState; this view lays out and binds.
Page {
    id: page
    objectName: "secretaireActionsScreen"
    background: Rectangle { color: AppTheme.background }

    SecretaireActionsScreenState {
        id: screen
        view: page
    }

    header: TavAppBar {
        title: "Gestion"
        implyBackButton: false
    }

    BusyIndicator {
        objectName: "tilesLoading"
        anchors.centerIn: parent
        visible: screen.loading
        running: visible
    }

    ListView {
        id: list
        objectName: "tileList"
        anchors.fill: parent
        visible: !screen.loading
        clip: true
        topMargin: 12
        bottomMargin: 12
        spacing: 10
        model: screen.tiles
        delegate: Item {
            id: tile
            required property int index
            required property string title
            required property string icon
            width: ListView.view.width
            height: 68
            TavCard {
                width: Math.min(tile.width - 32, 720)
                height: parent.height
                x: (tile.width - width) / 2
                ItemDelegate {
                    objectName: "tile"
                    anchors.fill: parent
                    text: tile.title
                    Accessible.name: tile.title
                    background: Rectangle { color: parent.hovered ? "#0D1E3A8A" : "transparent"; radius: AppTheme.cardRadius }
                    contentItem: Row {
                        spacing: 16
                        leftPadding: 4
                        Rectangle {
                            width: 40
                            height: 40
                            radius: 12
                            color: AppTheme.paleBlue
                            anchors.verticalCenter: parent.verticalCenter
                            Icon { anchors.centerIn: parent; name: tile.icon; color: AppTheme.primary }
                        }
                        Text {
                            width: parent.width - 40 - 24 - 2 * 16 - 4
                            anchors.verticalCenter: parent.verticalCenter
                            text: tile.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 16
                            font.bold: true
                            color: AppTheme.textPrimary
                        }
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "chevron_right"
                            color: AppTheme.textSecondary
                        }
                    }
                    onClicked: screen.openTile(tile.index)
                }
            }
        }
    }
}
