import QtQuick
import Tavrin
import QtQuick.Controls
import QtQuick.Controls.Material

// The routed application: a progress page until the router exists, then the page of the current location.
// Every page fades in while it scales from 0.97 to 1 (250 ms), and fades out in 200 ms.
// The same StackView is the app's page stack (PageStack): pages pushed over the route's page are popped by
// their title bar's back arrow, Escape, the Back key and the mouse's back button; a new location clears them.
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

        onDepthChanged: PageStack.setHostDepth(depth - 1)
    }

    readonly property bool pageStackShown: Router.ready && stack.depth > 0
    onPageStackShownChanged: PageStack.setHostShown(pageStackShown)
    Component.onDestruction: PageStack.setHostShown(false)

    Connections {
        target: PageStack
        function onPushRequested(page, properties) { if (app.pageStackShown) stack.push(page, properties) }
        function onPopRequested() { if (stack.depth > 1) stack.pop() }
        function onClearRequested() { if (stack.depth > 1) stack.pop(null) }
    }

    // A back request pops the top pushed page; a popup open over it takes the request first (it closes).
    Shortcut {
        sequences: ["Esc", "Back"]
        context: Qt.WindowShortcut
        enabled: stack.depth > 1
        onActivated: stack.pop()
    }
    // The mouse's back button, wherever it is pressed over a pushed page; every other button passes through.
    MouseArea {
        objectName: "pageStackBackArea"
        anchors.fill: stack
        z: 10
        enabled: stack.depth > 1
        acceptedButtons: Qt.BackButton
        onClicked: stack.pop()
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
    Component.onCompleted: { PageStack.setHostShown(pageStackShown); showCurrent() }
}
