import QtQuick
import QtQuick.Controls
import Tavrin

// The announced-test form, a bottom sheet as high as its content. Made by the action screen's view for one form
// model; it opens at once, closes when the model asks, and goes away once closed.
TavBottomSheet {
    id: sheet
    objectName: "upcomingInterrogationSheet"
    required property ProfesseurUpcomingInterrogationSheetState form
    sizing: "content"

    Component.onCompleted: { form.view = sheet; open() }
    onClosed: { form.dismiss(); destroy() }
    Connections {
        target: sheet.form
        function onCloseRequested() { sheet.close() }
    }

    Column {
        width: parent.width
        padding: 20
        topPadding: 4
        spacing: 16

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "event_note"
                color: "#673AB7"
            }
            PlainLabel {
                objectName: "upcomingTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: sheet.form.title
                font.pixelSize: 18
                font.weight: Font.DemiBold
            }
        }
        ProfesseurDayButton {
            objectName: "scheduledDateButton"
            width: parent.width - 2 * parent.padding
            text: sheet.form.dayButtonText
            chosen: sheet.form.hasDay
            accent: "#673AB7"
            idleColor: "#9CA3AF"
            onClicked: sheet.form.pickDay()
        }
        ProfesseurDescriptionField {
            width: parent.width - 2 * parent.padding
            label: "Chapitres concernés (optionnel)"
            hint: "Ex: Chapitre 3 et 4 - Les fractions"
            lines: 3
            onTextChanged: sheet.form.description = text
        }
        ProfesseurFormButton {
            objectName: "saveButton"
            width: parent.width - 2 * parent.padding
            text: "Enregistrer l'interrogation"
            accent: "#673AB7"
            busy: sheet.form.submitting
            enabled: !sheet.form.submitting
            onClicked: sheet.form.submit()
        }
    }

    TavDatePicker {
        objectName: "scheduledDatePicker"
        question: sheet.form.datePicker
    }
}
