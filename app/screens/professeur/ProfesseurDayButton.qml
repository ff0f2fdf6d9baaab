import QtQuick
import QtQuick.Controls
import Tavrin

// The day button of a dated form: an outlined button with a calendar icon. Until a day is chosen its text
// and border may be grey (`idleColor`); once chosen they take the accent colour.
Button {
    id: root
    property color accent: AppTheme.primary
    property color iconColor: accent
    property color idleColor: accent
    property bool chosen: false
    readonly property color shown: chosen ? accent : idleColor
    hoverEnabled: true
    Accessible.name: text
    font.capitalization: Font.MixedCase
    font.pixelSize: AppTheme.buttonTextSize
    font.weight: AppTheme.buttonTextWeight
    topPadding: 12
    bottomPadding: 12
    contentItem: Row {
        spacing: 8
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: "calendar_today"
            size: 20
            color: root.iconColor
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            font: root.font
            color: root.shown
            textFormat: Text.PlainText
        }
    }
    background: Rectangle {
        implicitWidth: 64
        implicitHeight: 48
        radius: AppTheme.buttonRadius
        color: root.hovered ? Qt.rgba(root.accent.r, root.accent.g, root.accent.b, 0.06) : "transparent"
        border.width: 1.5
        border.color: root.shown
    }
}
