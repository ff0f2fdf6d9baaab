import QtQuick
import Tavrin

// The action tile: accent icon on a tinted box, bold label, subtitle, and a thin accent bar at the bottom.
// Three layouts by width (full from 170, compact from 140, compact without subtitle below). The tile is
// disabled while `enabled` is false; a tap gives the haptic tap and then `tapped`.
Item {
    id: tile
    required property string label
    required property string icon
    required property color color
    required property string subtitle
    signal tapped()

    readonly property color accent: enabled ? color : Qt.rgba(color.r, color.g, color.b, 0.4)
    readonly property bool compact: tileState.compact
    property real glow: 0

    implicitWidth: 170
    implicitHeight: compact ? 120 : 140
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.description: subtitle
    Accessible.onPressAction: tileState.tap()

    GridActionButtonState {
        id: tileState
        enabled: tile.enabled
        width: tile.width
        onTapped: tile.tapped()
    }

    NumberAnimation on glow {
        id: glowAnimation
        running: false
        duration: 300
        easing.type: Easing.OutQuad
    }
    Connections {
        target: tileState
        function onPressedChanged() {
            glowAnimation.stop()
            glowAnimation.from = tile.glow
            glowAnimation.to = tileState.pressed ? 1 : 0
            glowAnimation.start()
        }
    }

    Item {
        id: body
        anchors.fill: parent
        scale: tileState.pressed ? 0.97 : 1
        Behavior on scale { NumberAnimation { duration: 200 } }

        TavShadow {
            anchors.fill: card
            radius: 16
            elevation: tile.enabled ? 2 + Math.round(tile.glow * 4) : 1
            color: Qt.rgba(tile.color.r, tile.color.g, tile.color.b, tile.enabled ? 0.12 + 0.2 * tile.glow : 0.06)
        }
        Rectangle {
            id: card
            anchors.fill: parent
            radius: 16
            color: "white"
            clip: true
            border.width: tile.enabled ? 1 + tile.glow : 1
            border.color: tile.enabled ? Qt.rgba(tile.color.r, tile.color.g, tile.color.b, 0.3 + 0.5 * tile.glow)
                                       : AppTheme.border
            Behavior on border.width { NumberAnimation { duration: 200 } }

            Column {
                id: content
                opacity: tile.enabled ? 1 : 0.5
                anchors.centerIn: parent
                width: parent.width - (tile.compact ? 16 : 24)
                spacing: tile.compact ? 6 : 10
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: tile.compact ? 40 : 52
                    height: width
                    radius: 12
                    color: Qt.rgba(tile.accent.r, tile.accent.g, tile.accent.b, 0.12 + 0.13 * tile.glow)
                    Icon {
                        anchors.centerIn: parent
                        name: tile.icon
                        size: tile.compact ? 22 : 28
                        color: tile.accent
                    }
                }
                Text {
                    objectName: "tileLabel"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: tile.label
                    font.pixelSize: tile.compact ? 13 : 15
                    font.bold: true
                    color: AppTheme.textPrimary
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    textFormat: Text.PlainText
                }
                Text {
                    objectName: "tileSubtitle"
                    visible: tileState.showSubtitle
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: tile.subtitle
                    font.pixelSize: tile.compact ? 11 : 12
                    color: AppTheme.textSecondary
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    textFormat: Text.PlainText
                }
            }
            Rectangle {
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                width: parent.width * 0.4
                height: 3
                radius: 1.5
                color: tile.accent
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        enabled: true
        onPressed: tileState.press()
        onReleased: tileState.release()
        onCanceled: tileState.release()
        onClicked: tileState.tap()
    }
}
