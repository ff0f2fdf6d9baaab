import QtQuick
import Tavrin

// The view of an empty list: an icon on a pale-blue disc (grows from 80 % once), the message, a subtitle.
Item {
    id: root
    required property string message
    required property string icon
    property real iconSize: 64
    property string subtitle
    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    Column {
        id: column
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 12
        Rectangle {
            id: disc
            anchors.horizontalCenter: parent.horizontalCenter
            width: root.iconSize * 1.75
            height: width
            radius: width / 2
            color: AppTheme.paleBlue
            scale: 0.8
            NumberAnimation on scale { from: 0.8; to: 1; duration: 1500; easing.type: Easing.OutBack }
            Icon {
                anchors.centerIn: parent
                name: root.icon
                size: root.iconSize
                color: AppTheme.primary
            }
        }
        PlainLabel {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: root.message
            font.pixelSize: 16
            font.weight: Font.DemiBold
        }
        PlainLabel {
            visible: root.subtitle.length > 0
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: root.subtitle
            color: AppTheme.textSecondary
        }
    }
}
