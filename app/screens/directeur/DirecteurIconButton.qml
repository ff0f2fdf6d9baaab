import QtQuick
import Tavrin

// The filled dark-blue full-width button of the director's action screen, with an icon before its text.
TavFilledButton {
    id: root
    property string iconName
    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        opacity: root.enabled ? 1 : 0.7
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: root.iconName
                size: 20
                color: AppTheme.filledButtonText
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.text
                font: root.font
                color: AppTheme.filledButtonText
                textFormat: Text.PlainText
            }
        }
    }
}
