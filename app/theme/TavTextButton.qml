import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material.impl
import Tavrin

// The text button: dark-blue text without a frame.
Button {
    id: root
    hoverEnabled: true
    Accessible.name: text
    // The button's text as written (the style would write it in capitals).
    font.capitalization: Font.MixedCase
    property color textColor: AppTheme.textButton
    font.pixelSize: AppTheme.buttonTextSize
    font.weight: AppTheme.buttonTextWeight
    leftPadding: 12
    rightPadding: 12
    contentItem: Text {
        text: root.text
        font: root.font
        color: root.textColor
        opacity: root.enabled ? 1 : 0.38
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }
    background: Rectangle {
        implicitWidth: 48
        implicitHeight: 40
        radius: AppTheme.buttonRadius
        color: root.hovered && root.enabled ? "#0D1E3A8A" : "transparent"
        Ripple {
            anchors.fill: parent
            clipRadius: AppTheme.buttonRadius
            pressed: root.pressed
            anchor: root
            active: root.down || root.visualFocus
            color: "#1F1E3A8A"
        }
    }
}
