import QtQuick
import Tavrin

// One term as a rounded label: bold primary blue on a pale ground of the same blue, with a thin border.
Rectangle {
    id: badge
    property string term
    implicitWidth: label.implicitWidth + 20
    implicitHeight: label.implicitHeight + 8
    radius: height / 2
    color: Qt.rgba(0x1E / 255, 0x3A / 255, 0x8A / 255, 0.1)
    border.color: "#1E3A8A"
    border.width: 1
    PlainLabel {
        id: label
        anchors.centerIn: parent
        text: badge.term
        color: "#1E3A8A"
        font.bold: true
    }
}
