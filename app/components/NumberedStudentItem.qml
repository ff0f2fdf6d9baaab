import QtQuick
import Tavrin

// One numbered student card: a disc with the number, the name in bold, an optional trailing control.
// It reads no model itself: as the delegate of a list whose model has the role `name` (the student's name,
// see NumberedStudentList), the list passes the row's `index` and its name as `studentName`.
Item {
    id: item
    property int index: 0
    property string studentName
    property Item trailing: null
    property color cardColor: "white"
    property color accentColor: AppTheme.primary
    property real horizontalPadding: 16
    property real verticalPadding: 8
    property bool tappable: false
    signal tapped()

    width: parent ? parent.width : implicitWidth
    implicitHeight: Math.max(64, nameText.implicitHeight + 2 * verticalPadding + 24)
    Accessible.role: tappable ? Accessible.Button : Accessible.ListItem
    Accessible.name: studentName
    Accessible.onPressAction: if (item.tappable) item.tapped()
    // The trailing control (a check box, a switch) carries the row's subject: the child's name.
    Binding {
        target: item.trailing ? item.trailing.Accessible : null
        property: "name"
        value: item.studentName
    }

    onTrailingChanged: if (trailing) trailing.parent = trailingHolder
    Component.onCompleted: if (trailing) trailing.parent = trailingHolder

    TavCard {
        anchors.fill: parent
        anchors.topMargin: 4
        anchors.bottomMargin: 4
        color: item.cardColor
        elevation: 1
        radius: 12
        Item {
            anchors.fill: parent
            anchors.leftMargin: item.horizontalPadding
            anchors.rightMargin: item.horizontalPadding
            anchors.topMargin: item.verticalPadding
            anchors.bottomMargin: item.verticalPadding
            Rectangle {
                id: disc
                anchors.verticalCenter: parent.verticalCenter
                width: 36
                height: 36
                radius: 18
                color: item.accentColor
                TavText {
                    anchors.centerIn: parent
                    text: item.index + 1
                    color: "white"
                    font.pixelSize: 14
                    font.bold: true
                }
            }
            TavText {
                id: nameText
                anchors.left: disc.right
                anchors.leftMargin: 12
                anchors.right: trailingHolder.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: item.studentName
                font.pixelSize: 15
                font.bold: true
                color: AppTheme.textPrimary
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            Item {
                id: trailingHolder
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: item.trailing ? item.trailing.width : 0
                height: item.trailing ? item.trailing.height : 0
            }
        }
    }
    MouseArea {
        anchors.fill: parent
        enabled: item.tappable
        onClicked: item.tapped()
    }
}
