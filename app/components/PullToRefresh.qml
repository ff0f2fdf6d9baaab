import QtQuick
import QtQuick.Controls
import Tavrin

// Pull-down reload of a list: put it inside the list's parent with `target` set to the list. Releasing the
// list pulled down by `threshold` or more gives `refresh`; a spinner shows while pulled and while
// `refreshing`. Disable it (enabled: false) where the list must not reload.
Item {
    id: root
    required property Flickable target
    property bool refreshing: false
    property real threshold: 72
    readonly property real pull: target ? Math.max(0, -target.verticalOvershoot) : 0
    signal refresh()
    anchors.fill: target
    z: 10

    Connections {
        target: root.target
        function onDraggingChanged() {
            if (!root.target.dragging && root.enabled && !root.refreshing && root.pull >= root.threshold)
                root.refresh()
        }
    }
    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        y: root.refreshing ? 16 : Math.min(root.pull, root.threshold) - height
        visible: root.enabled && (root.refreshing || root.pull > 0)
        width: 40
        height: 40
        radius: 20
        color: "white"
        border.color: AppTheme.border
        BusyIndicator {
            anchors.centerIn: parent
            width: 28
            height: 28
            running: parent.visible
        }
    }
}
