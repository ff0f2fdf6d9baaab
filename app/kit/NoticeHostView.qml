import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tavrin

// Shows the notice host's current notice, floating at the bottom of the window. The notice is a popup of its
// own at the top of the window's overlay, so it shows above an open sheet or dialog and its dimming; it never
// takes the focus, never closes another popup and takes no input outside its own bar. The lasting notice is a
// bar of the same kind at the top of the window, shown until its "Fermer" button is pressed.
Item {
    id: root

    // Opened and closed by the notice host's changes (a binding of `visible` would open it before the
    // window exists).
    function follow() {
        if (NoticeHost.showing && !popup.opened) popup.open()
        else if (!NoticeHost.showing && popup.visible) popup.close()
    }
    function followLasting() {
        if (NoticeHost.lastingMessage !== "" && !lasting.opened) lasting.open()
        else if (NoticeHost.lastingMessage === "" && lasting.visible) lasting.close()
    }
    Connections {
        target: NoticeHost
        function onCurrentChanged() { root.follow() }
        function onLastingChanged() { root.followLasting() }
    }
    Component.onCompleted: {
        follow()
        followLasting()
    }

    Popup {
        id: lasting
        objectName: "lastingNoticePopup"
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
        height: lastingBar.height
        x: ((parent ? parent.width : 0) - width) / 2
        y: 16

        Rectangle {
            id: lastingBar
            objectName: "lastingNoticeBar"
            visible: NoticeHost.lastingMessage !== ""
            width: lasting.availableWidth
            height: Math.max(lastingLabel.implicitHeight, dismiss.implicitHeight) + 20
            radius: 4
            color: "#991b1b"
            Accessible.role: Accessible.AlertMessage
            Accessible.name: NoticeHost.lastingMessage

            Label {
                id: lastingLabel
                objectName: "lastingNoticeText"
                anchors.left: parent.left
                anchors.right: dismiss.left
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: 16
                anchors.rightMargin: 8
                text: NoticeHost.lastingMessage
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "white"
                font.pixelSize: 14
            }
            Button {
                id: dismiss
                objectName: "lastingNoticeDismiss"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.rightMargin: 8
                text: "Fermer"
                Accessible.name: text
                flat: true
                Material.foreground: "white"
                onClicked: NoticeHost.dismissLasting()
            }
        }
    }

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
