import QtQuick
import QtQuick.Controls
import Tavrin

// The save button of a recording form: white text on the form's accent colour, across the width; while the
// form is busy it shows a small white progress indicator in place of its text.
Button {
    id: root
    property color accent: AppTheme.primary
    property bool busy: false
    hoverEnabled: true
    Accessible.name: text
    font.capitalization: Font.MixedCase
    font.pixelSize: AppTheme.buttonTextSize
    font.weight: AppTheme.buttonTextWeight
    topPadding: 12
    bottomPadding: 12
    contentItem: Item {
        implicitHeight: 24
        implicitWidth: label.implicitWidth
        Text {
            id: label
            anchors.fill: parent
            visible: !root.busy
            text: root.text
            font: root.font
            color: "white"
            opacity: root.enabled ? 1 : 0.8
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
        BusyIndicator {
            objectName: "formButtonProgress"
            anchors.centerIn: parent
            width: 24
            height: 24
            running: root.busy
            visible: running
            palette.dark: "white"
        }
    }
    background: Rectangle {
        implicitWidth: 64
        implicitHeight: 48
        radius: AppTheme.buttonRadius
        color: !root.enabled && !root.busy ? "#9CA3AF"
             : root.down ? Qt.darker(root.accent, 1.25)
             : root.hovered ? Qt.lighter(root.accent, 1.15) : root.accent
    }
}
