import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material.impl
import Tavrin

// The outlined button: dark-blue text and 1.5-point dark-blue border, radius 12.
Button {
    id: root
    hoverEnabled: true
    Accessible.name: text
    // The button's text as written (the style would write it in capitals).
    font.capitalization: Font.MixedCase
    property int textAlignment: Text.AlignHCenter
    font.pixelSize: AppTheme.buttonTextSize
    font.weight: AppTheme.buttonTextWeight
    leftPadding: 16
    rightPadding: 16
    topPadding: 12
    bottomPadding: 12
    contentItem: Text {
        text: root.text
        font: root.font
        color: AppTheme.outlinedButton
        opacity: root.enabled ? 1 : 0.38
        horizontalAlignment: root.textAlignment
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }
    background: Rectangle {
        implicitWidth: 64
        implicitHeight: 48
        radius: AppTheme.buttonRadius
        color: root.hovered && root.enabled ? "#0D1E3A8A" : "transparent"
        border.width: AppTheme.outlinedButtonBorderWidth
        border.color: AppTheme.outlinedButton
        opacity: root.enabled ? 1 : 0.38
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
