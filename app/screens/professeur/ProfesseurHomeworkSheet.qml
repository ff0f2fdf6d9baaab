import QtQuick
import QtQuick.Controls
import Tavrin

// The homework form, a bottom sheet as high as its content. Made by the action screen's view for one form
// model; it opens at once, closes when the model asks, and goes away once closed.
TavBottomSheet {
    id: sheet
    objectName: "homeworkSheet"
    required property ProfesseurHomeworkSheetState form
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

        PlainLabel {
            objectName: "homeworkTitle"
            width: parent.width - 2 * parent.padding
            horizontalAlignment: Text.AlignHCenter
            text: sheet.form.title
            font.pixelSize: 18
            font.weight: Font.DemiBold
            wrapMode: Text.WordWrap
        }
        ProfesseurDayButton {
            objectName: "dueDateButton"
            width: parent.width - 2 * parent.padding
            text: sheet.form.dayButtonText
            chosen: sheet.form.hasDay
            onClicked: sheet.form.pickDay()
        }
        ProfesseurDescriptionField {
            width: parent.width - 2 * parent.padding
            label: "Description (optionnel)"
            hint: "Ex: Pages 12-15, exercices 1 à 5"
            lines: 3
            onTextChanged: sheet.form.description = text
        }
        ProfesseurFormButton {
            objectName: "saveButton"
            width: parent.width - 2 * parent.padding
            text: "Enregistrer le devoir"
            accent: "#1E3A8A"
            busy: sheet.form.submitting
            enabled: !sheet.form.submitting
            onClicked: sheet.form.submit()
        }
    }

    TavDatePicker {
        objectName: "dueDatePicker"
        question: sheet.form.datePicker
    }
}
