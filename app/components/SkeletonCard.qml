import QtQuick
import Tavrin

// A loading placeholder: a bordered white card with a pale-blue sheen pulsing 0.4 to 0.8 and back.
Rectangle {
    id: card
    property real pulse: 0.4
    width: parent ? parent.width : implicitWidth
    height: 68
    radius: 12
    color: "white"
    border.color: AppTheme.border
    Rectangle {
        anchors.fill: parent
        anchors.margins: 12
        radius: 8
        opacity: card.pulse
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: "#DCE6FA" }
            GradientStop { position: 1; color: "#F1F5FD" }
        }
    }
    SequentialAnimation on pulse {
        loops: Animation.Infinite
        running: card.visible
        NumberAnimation { from: 0.4; to: 0.8; duration: 1500; easing.type: Easing.InOutQuad }
        NumberAnimation { from: 0.8; to: 0.4; duration: 1500; easing.type: Easing.InOutQuad }
    }
}
