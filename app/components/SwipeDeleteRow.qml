import QtQuick
import Tavrin

// A list row removed by a swipe: it can be dragged only from the end of the line towards its start, showing a
// red background with a white bin. Released past `threshold` of its width it stays open and reports
// `swiped()`; released before, it goes back. The owner answers: reset() puts it back in place (a refused
// confirmation, a failed deletion); a deleted row simply leaves the list.
Item {
    id: row
    default property alias content: front.data
    property real threshold: 0.35
    property real radius: AppTheme.cardRadius
    readonly property bool opened: front.x < 0
    signal swiped()

    function reset() { front.x = 0 }

    implicitHeight: front.childrenRect.height
    clip: true

    Rectangle {
        anchors.fill: parent
        visible: row.opened
        radius: row.radius
        color: "#DC2626"
        Icon {
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            name: "delete"
            color: "white"
        }
    }
    Item {
        id: front
        width: row.width
        height: row.height
        Behavior on x {
            enabled: !drag.active
            NumberAnimation { duration: 180; easing.type: Easing.OutCubic }
        }
    }
    DragHandler {
        id: drag
        target: front
        yAxis.enabled: false
        xAxis.minimum: -row.width
        xAxis.maximum: 0
        onActiveChanged: {
            if (active) return
            if (front.x < -row.width * row.threshold) {
                front.x = -row.width
                row.swiped()
            } else {
                front.x = 0
            }
        }
    }
}
