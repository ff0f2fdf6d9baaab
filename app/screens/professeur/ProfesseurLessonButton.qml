import QtQuick
import QtQuick.Controls
import Tavrin

// One action button of a lesson card: an icon and a label in the button's accent colour on a pale tint of
// it; greyed and not tappable when disabled.
Button {
    id: root
    property string iconName
    property color accent: AppTheme.primary
    readonly property color shown: enabled ? accent : "#9CA3AF"
    hoverEnabled: true
    Accessible.name: text
    leftPadding: 12
    rightPadding: 12
    topPadding: 10
    bottomPadding: 10

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        Row {
            id: row
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width)
            spacing: 6
            Icon {
                id: glyph
                anchors.verticalCenter: parent.verticalCenter
                name: root.iconName
                size: 18
                color: root.shown
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, row.parent.width - glyph.width - row.spacing)
                text: root.text
                color: root.shown
                font.pixelSize: 14
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
        }
    }
    background: Rectangle {
        implicitWidth: 96
        implicitHeight: 44
        radius: 10
        color: root.enabled ? Qt.rgba(root.accent.r, root.accent.g, root.accent.b,
                                      root.down ? 0.20 : root.hovered ? 0.14 : 0.08)
                            : "#F3F4F6"
        border.width: 1
        border.color: root.enabled ? Qt.rgba(root.accent.r, root.accent.g, root.accent.b, 0.35) : "#E5E7EB"
    }
}
