import QtQuick
import Tavrin

// A month navigation button: the filled dark-blue button with an arrow icon before or after its text.
TavFilledButton {
    id: root
    property string iconName
    property bool iconAfter: false
    Accessible.name: text
    contentItem: Item {
        implicitWidth: line.implicitWidth
        implicitHeight: line.implicitHeight
        Row {
            id: line
            anchors.centerIn: parent
            spacing: 8
            layoutDirection: root.iconAfter ? Qt.RightToLeft : Qt.LeftToRight
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: root.iconName
                size: 18
                color: "white"
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.text
                font: root.font
                color: "white"
                textFormat: Text.PlainText
            }
        }
    }
}
