import QtQuick
import QtQuick.Controls
import Tavrin

// Shows the notice host's current notice, floating at the bottom of the item it fills (the main window).
Item {
    id: root
    z: 1000

    Rectangle {
        id: bar
        objectName: "noticeBar"
        visible: NoticeHost.showing
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        width: Math.min(root.width - 32, 640)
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
