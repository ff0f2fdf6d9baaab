import QtQuick
import QtQuick.Controls
import Tavrin

// One recipient choice of the message composer: a full-width bordered box with an icon, the label in bold and
// a chevron at the right end; a tap anywhere on it gives clicked().
AbstractButton {
    id: root
    property string iconName
    hoverEnabled: true
    Accessible.name: text
    implicitHeight: 60
    leftPadding: 16
    rightPadding: 12
    contentItem: Item {
        Icon {
            id: leadingIcon
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            name: root.iconName
            size: 24
            color: AppTheme.primary
        }
        Text {
            anchors.left: leadingIcon.right
            anchors.leftMargin: 14
            anchors.right: chevron.left
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            font.pixelSize: 15
            font.weight: Font.Bold
            color: AppTheme.textPrimary
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
        Icon {
            id: chevron
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            name: "chevron_right"
            size: 22
            color: AppTheme.textSecondary
        }
    }
    background: Rectangle {
        radius: 12
        color: root.hovered ? AppTheme.paleBlue : AppTheme.surface
        border.width: 1
        border.color: AppTheme.border
    }
}
