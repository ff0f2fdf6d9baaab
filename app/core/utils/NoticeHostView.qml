import QtQuick
import QtQuick.Controls
import Tavrin

// Shows the notice host's current notice, floating at the bottom of the window. The notice is a popup of its
// own at the top of the window's overlay, so it shows above an open sheet or dialog and its dimming; it never
// takes the focus, never closes another popup and takes no input outside its own bar.
Item {
    id: root

    // Opened and closed by the notice host's changes (a binding of `visible` would open it before the
    // window exists).
    function follow() {
        if (NoticeHost.showing && !popup.opened) popup.open()
        else if (!NoticeHost.showing && popup.visible) popup.close()
    }
    Connections {
        target: NoticeHost
        function onCurrentChanged() { root.follow() }
    }
    Component.onCompleted: follow()

    Popup {
        id: popup
        objectName: "noticePopup"
        parent: Overlay.overlay
        z: 1000
        modal: false
        dim: false
        focus: false
        closePolicy: Popup.NoAutoClose
        padding: 0
        enter: Transition {}
        exit: Transition {}
        background: Item {}
        width: Math.min((parent ? parent.width : 0) - 32, 640)
        height: bar.height
        x: ((parent ? parent.width : 0) - width) / 2
        y: (parent ? parent.height : 0) - height - 16

        Rectangle {
            id: bar
            objectName: "noticeBar"
            visible: NoticeHost.showing
            width: popup.availableWidth
            height: label.implicitHeight + 28
            radius: 4
            color: NoticeHost.background
            Accessible.role: Accessible.AlertMessage
            Accessible.name: NoticeHost.message

            Label {
                id: label
                objectName: "noticeText"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                text: NoticeHost.message
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "white"
                font.pixelSize: 14
            }
        }
    }
}
