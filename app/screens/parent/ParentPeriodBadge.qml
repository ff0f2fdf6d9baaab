import QtQuick
import QtQuick.Controls
import Tavrin

// One term as a rounded label: bold primary blue on a pale ground of the same blue, with a thin border.
// A term longer than the room it is given ends in an ellipsis; the whole term is its tooltip and its
// accessible name.
Rectangle {
    id: badge
    property string term
    implicitWidth: label.implicitWidth + 20
    implicitHeight: label.implicitHeight + 8
    radius: height / 2
    color: Qt.rgba(0x1E / 255, 0x3A / 255, 0x8A / 255, 0.1)
    border.color: "#1E3A8A"
    border.width: 1
    Accessible.role: Accessible.StaticText
    Accessible.name: badge.term
    ToolTip.visible: label.truncated && hover.hovered
    ToolTip.text: badge.term
    HoverHandler { id: hover }
    PlainLabel {
        id: label
        objectName: "periodBadgeText"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, badge.width - 20)
        elide: Text.ElideRight
        text: badge.term
        color: "#1E3A8A"
        font.bold: true
    }
}
