import QtQuick
import QtQuick.Controls
import Tavrin

// The card of one student over the students list. Every rule lives in StudentCardDialogState.
Dialog {
    id: dialog
    objectName: "studentCardDialog"
    property StudentCardDialogState card: null
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 400, 420)
    modal: true
    padding: 20
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Rectangle { radius: 20; color: "white" }

    component InfoRow: Row {
        id: info
        property string icon
        property string label
        property string value
        property bool missing: false
        property bool tappable: false
        property Item trailing: null
        signal tapped()
        width: parent ? parent.width : 0
        spacing: 12
        Icon { name: info.icon; color: AppTheme.primary; anchors.verticalCenter: parent.verticalCenter }
        Column {
            width: info.width - 36 - (info.trailing ? 48 : 0)
            anchors.verticalCenter: parent.verticalCenter
            TavText { text: info.label; color: AppTheme.textSecondary; font.pixelSize: 12 }
            PlainLabel {
                objectName: "value_" + info.label
                width: parent.width
                text: info.value
                wrapMode: Text.Wrap
                font.pixelSize: 15
                font.italic: info.missing
                color: info.missing ? AppTheme.textSecondary : (info.tappable ? AppTheme.primary : AppTheme.textPrimary)
                MouseArea {
                    anchors.fill: parent
                    enabled: info.tappable
                    visible: info.tappable
                    cursorShape: Qt.PointingHandCursor
                    Accessible.role: Accessible.Link
                    Accessible.name: "Appeler " + info.value
                    Accessible.onPressAction: if (info.tappable) info.tapped()
                    onClicked: info.tapped()
                }
            }
        }
    }

    contentItem: Column {
        spacing: 16
        Item {
            width: parent.width
            height: 32
            ToolButton {
                objectName: "cardCloseButton"
                anchors.right: parent.right
                width: 32
                height: 32
                Accessible.name: "Fermer la fiche"
                background: Rectangle { radius: 16; color: "#F3F4F6" }
                contentItem: Icon { name: "close"; size: 18; color: AppTheme.textSecondary; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                onClicked: dialog.close()
            }
        }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 72
            height: 72
            radius: 36
            color: AppTheme.paleBlue
            PlainLabel {
                objectName: "cardInitials"
                anchors.centerIn: parent
                text: dialog.card ? dialog.card.initials : ""
                color: AppTheme.primary
                font.pixelSize: 26
                font.weight: Font.Bold
            }
        }
        PlainLabel {
            objectName: "cardName"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: dialog.card ? dialog.card.name : ""
            font.pixelSize: 18
            font.weight: Font.Bold
            color: AppTheme.textPrimary
        }
        InfoRow {
            icon: "badge"
            label: "Matricule"
            value: dialog.card ? dialog.card.matriculeText : ""
        }
        InfoRow {
            icon: "location_on"
            label: "Adresse"
            value: dialog.card ? dialog.card.addressText : ""
            missing: dialog.card ? !dialog.card.hasAddress : true
        }
        Item {
            width: parent.width
            height: phoneRow.implicitHeight
            InfoRow {
                id: phoneRow
                icon: "phone"
                label: "Téléphone parent"
                value: dialog.card ? dialog.card.phoneText : ""
                missing: dialog.card ? !dialog.card.hasPhone : true
                tappable: dialog.card ? dialog.card.hasPhone : false
                trailing: copyButton.visible ? copyButton : null
                onTapped: dialog.card.dialPhone()
            }
            ToolButton {
                id: copyButton
                objectName: "copyPhoneButton"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: dialog.card ? dialog.card.hasPhone : false
                Accessible.name: "Copier le numéro"
                contentItem: Icon { name: "content_copy"; color: AppTheme.primary; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter }
                onClicked: dialog.card.copyPhone()
            }
        }
        TavOutlinedButton {
            objectName: "cardCloseOutlined"
            width: parent.width
            text: "Fermer"
            onClicked: dialog.close()
        }
    }
}
