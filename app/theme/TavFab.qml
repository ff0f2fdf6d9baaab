import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material.impl
import Tavrin

// The floating action button: dark blue, white icon, radius 16. Set `iconName` and `Accessible.name`.
RoundButton {
    id: root
    property string iconName: "add"
    hoverEnabled: true
    implicitWidth: 56
    implicitHeight: 56
    padding: 0
    contentItem: Icon {
        name: root.iconName
        color: AppTheme.fabIcon
    }
    background: Item {
        implicitWidth: 56
        implicitHeight: 56
        TavShadow {
            anchors.fill: fill
            radius: AppTheme.fabRadius
            elevation: AppTheme.fabElevation
            color: "#1F0F172A"
        }
        Rectangle {
            id: fill
            anchors.fill: parent
            radius: AppTheme.fabRadius
            color: root.down ? AppTheme.filledButtonPressed : root.hovered ? AppTheme.filledButtonHover : AppTheme.fab
        }
        Ripple {
            anchors.fill: parent
            clipRadius: AppTheme.fabRadius
            pressed: root.pressed
            anchor: root
            active: root.down || root.visualFocus
            color: "#33FFFFFF"
        }
    }
}
