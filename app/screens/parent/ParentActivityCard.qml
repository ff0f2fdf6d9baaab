import QtQuick
import Tavrin

// One card of the child's day: a dot of its colour, the title in bold, the subtitle in grey, the icon at the
// right. Only a card given a tap action reacts to a tap (`tapped`).
TavCard {
    id: card
    property string title
    property string subtitle
    property color accent
    property string iconName
    property bool tappable: false
    signal tapped()
    padding: 14
    implicitWidth: 320
    implicitHeight: Math.max(body.implicitHeight, 28) + 2 * padding

    Accessible.role: tappable ? Accessible.Button : Accessible.StaticText
    Accessible.name: title
    Accessible.onPressAction: if (card.tappable) card.tapped()

    Rectangle {
        id: dot
        width: 10
        height: 10
        radius: 5
        color: card.accent
        anchors.verticalCenter: parent.verticalCenter
    }
    Column {
        id: body
        anchors.left: dot.right
        anchors.leftMargin: 12
        anchors.right: icon.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        PlainLabel {
            objectName: "activityTitle"
            width: parent.width
            text: card.title
            font.bold: true
            wrapMode: Text.WordWrap
        }
        PlainLabel {
            objectName: "activitySubtitle"
            width: parent.width
            visible: text.length > 0
            text: card.subtitle
            color: AppTheme.textSecondary
            wrapMode: Text.WordWrap
        }
    }
    Icon {
        id: icon
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        name: card.iconName
        color: card.accent
        size: 24
    }
    MouseArea {
        anchors.fill: parent
        enabled: card.tappable
        cursorShape: card.tappable ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: card.tapped()
    }
}
