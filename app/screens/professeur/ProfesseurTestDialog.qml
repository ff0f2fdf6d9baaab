import QtQuick
import QtQuick.Controls
import Tavrin

// The test form, a dialog. Made by the action screen's view for one form model; it opens at once, closes
// on "Annuler", when the model asks, or when dismissed, and goes away once closed.
Dialog {
    id: dialog
    objectName: "testDialog"
    required property ProfesseurTestDialogState form
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 440, 440)
    modal: true
    padding: 20
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    Component.onCompleted: { form.view = dialog; open() }
    onClosed: { form.dismiss(); destroy() }
    Connections {
        target: dialog.form
        function onCloseRequested() { dialog.close() }
    }

    header: Row {
        padding: 20
        bottomPadding: 4
        spacing: 8
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: "quiz"
            color: "#92400E"
        }
        PlainLabel {
            objectName: "testTitle"
            anchors.verticalCenter: parent.verticalCenter
            text: dialog.form.title
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }
    }

    contentItem: Column {
        spacing: 10
        PlainLabel {
            objectName: "testClassLine"
            width: parent.width
            text: dialog.form.classLine
            wrapMode: Text.WordWrap
        }
        PlainLabel {
            objectName: "testSubjectLine"
            width: parent.width
            text: dialog.form.subjectLine
            wrapMode: Text.WordWrap
        }
        ProfesseurDescriptionField {
            width: parent.width
            label: "Description (optionnel)"
            hint: "Ex: Chapitre 3 - Les fractions"
            lines: 2
            onTextChanged: dialog.form.description = text
        }
    }

    footer: Row {
        layoutDirection: Qt.RightToLeft
        padding: 12
        spacing: 8
        ProfesseurFormButton {
            objectName: "saveButton"
            width: 140
            text: "Confirmer"
            accent: "#92400E"
            busy: dialog.form.submitting
            enabled: !dialog.form.submitting
            onClicked: dialog.form.submit()
        }
        TavTextButton {
            objectName: "cancelButton"
            text: "Annuler"
            enabled: !dialog.form.submitting
            onClicked: dialog.close()
        }
    }
}
