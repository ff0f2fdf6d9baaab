import QtQuick
import Tavrin

// The card of one notification: the title (bold and larger when from today), the body, the Kinshasa time,
// and the "Auj." badge for today's.
TavCard {
    id: bubble
    property string title
    property string body
    property string time
    property bool today: false
    padding: 14
    implicitWidth: 320
    implicitHeight: column.implicitHeight + 2 * padding
    elevation: 2

    Column {
        id: column
        width: parent.width - (badge.visible ? badge.width + 8 : 0)
        spacing: 4
        PlainLabel {
            objectName: "notificationTitle"
            width: parent.width
            text: bubble.title
            font.bold: bubble.today
            font.pixelSize: bubble.today ? 18 : 15
            wrapMode: Text.WordWrap
        }
        PlainLabel {
            objectName: "notificationBody"
            width: parent.width
            text: bubble.body
            font.weight: bubble.today ? Font.DemiBold : Font.Normal
            wrapMode: Text.WordWrap
        }
        PlainLabel {
            objectName: "notificationTime"
            text: bubble.time
            font.pixelSize: 12
            color: AppTheme.textSecondary
        }
    }
    Rectangle {
        id: badge
        objectName: "todayBadge"
        visible: bubble.today
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: badgeText.implicitWidth + 16
        height: badgeText.implicitHeight + 6
        radius: height / 2
        color: "#E0F2FE"
        border.color: "#660369A1"
        TavText {
            id: badgeText
            anchors.centerIn: parent
            text: "Auj."
            color: "#0369A1"
            font.pixelSize: 12
            font.weight: Font.DemiBold
        }
    }
}
