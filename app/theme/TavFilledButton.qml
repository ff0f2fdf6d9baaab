import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material.impl
import Tavrin

// The filled button: dark blue, lighter under the pointer, near-black while pressed; white semi-bold text.
Button {
    id: root
    hoverEnabled: true
    Accessible.name: text
    // The button's text as written (the style would write it in capitals).
    font.capitalization: Font.MixedCase
    font.pixelSize: AppTheme.buttonTextSize
    font.weight: AppTheme.buttonTextWeight
    leftPadding: 20
    rightPadding: 20
    topPadding: 12
    bottomPadding: 12
    contentItem: Text {
        text: root.text
        font: root.font
        color: AppTheme.filledButtonText
        opacity: root.enabled ? 1 : 0.7
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }
    background: Item {
        implicitWidth: 64
        implicitHeight: 48
        TavShadow {
            anchors.fill: fill
            radius: AppTheme.buttonRadius
            elevation: root.enabled ? AppTheme.filledButtonElevation : 0
            color: "#261E3A8A"
        }
        Rectangle {
            id: fill
            anchors.fill: parent
            radius: AppTheme.buttonRadius
            color: !root.enabled ? "#9CA3AF"
                 : root.down ? AppTheme.filledButtonPressed
                 : root.hovered ? AppTheme.filledButtonHover : AppTheme.filledButton
        }
        Ripple {
            anchors.fill: parent
            clipRadius: AppTheme.buttonRadius
            pressed: root.pressed
            anchor: root
            active: root.down || root.visualFocus
            color: "#33FFFFFF"
        }
    }
}
