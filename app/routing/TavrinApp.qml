import QtQuick
import Tavrin
import QtQuick.Controls
import QtQuick.Controls.Material

// The routed application: a progress page until the router exists, then the page of the current location.
// Every page fades in while it scales from 0.97 to 1 (250 ms), and fades out in 200 ms.
Item {
    id: app
    anchors.fill: parent

    Rectangle { anchors.fill: parent; color: AppTheme.background }

    BusyIndicator {
        objectName: "routerProgress"
        anchors.centerIn: parent
        running: !Router.ready
        visible: running
    }

    StackView {
        id: stack
        objectName: "routerStack"
        anchors.fill: parent
        visible: Router.ready
        focus: true

        replaceEnter: Transition {
            ParallelAnimation {
                NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 250; easing.type: Easing.OutCubic }
                NumberAnimation { property: "scale"; from: 0.97; to: 1; duration: 250; easing.type: Easing.OutCubic }
            }
        }
        replaceExit: Transition {
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200; easing.type: Easing.OutCubic }
        }
        pushEnter: replaceEnter
        pushExit: replaceExit
    }

    function showCurrent() {
        if (!Router.ready) return
        if (stack.depth === 0)
            stack.push(Router.pageUrl, {}, StackView.Immediate)
        else
            stack.replace(null, Router.pageUrl, {})
    }

    Connections {
        target: Router
        function onLocationChanged() { app.showCurrent() }
        function onReadyChanged() { app.showCurrent() }
    }
    Component.onCompleted: showCurrent()
}
