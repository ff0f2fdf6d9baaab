import QtQuick
import Tavrin

// Laid once over the whole routed app: the offline notice (red, stays) and the back-online notice (green,
// leaves after 3 s), sliding in from above over 350 ms. The notice takes no touch: input reaches the app.
Item {
    id: overlay
    default property alias content: holder.data
    readonly property alias noticeModel: noticeState

    ConnectivityOverlayState {
        id: noticeState
        Component.onCompleted: start()
    }

    Item {
        id: holder
        anchors.fill: parent
    }

    Item {
        id: noticeArea
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: notice.height + 16
        clip: true
        visible: noticeState.showNotice
        enabled: false  // no control: touches pass through to the app

        Rectangle {
            id: notice
            objectName: "connectivityNotice"
            x: 12
            width: parent.width - 24
            height: Math.max(48, noticeText.implicitHeight + 24)
            radius: 12
            color: noticeState.isOnline ? AppTheme.successDark : AppTheme.errorDark
            y: noticeState.slidIn ? 8 : -height - 8
            Behavior on y {
                NumberAnimation {
                    duration: AppTheme.noticeSlideDuration
                    easing.type: noticeState.slidIn ? Easing.OutCubic : Easing.InCubic
                }
            }
            Accessible.role: Accessible.AlertMessage
            Accessible.name: noticeState.noticeText

            Row {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                spacing: 12
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: noticeState.isOnline ? "link" : "link_off"
                    color: "white"
                }
                TavText {
                    id: noticeText
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 36
                    text: noticeState.noticeText
                    color: "white"
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    wrapMode: Text.WordWrap
                    textFormat: Text.PlainText
                }
            }
        }
    }
}
