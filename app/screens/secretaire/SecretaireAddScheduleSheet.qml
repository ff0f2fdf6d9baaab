import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavrin

// The add sheet of the timetable: "Professeur", "Cours", "Classe", the day, "Enregistrer". Made by the
// timetable's view for one sheet model; it goes away once closed.
TavBottomSheet {
    id: sheet
    objectName: "addScheduleSheet"
    required property AddScheduleBottomSheetState form
    sizing: "content"

    Component.onCompleted: { form.view = sheet; open() }
    onClosed: { form.dismiss(); destroy() }
    Connections {
        target: sheet.form
        function onCloseRequested() { sheet.close() }
    }

    ColumnLayout {
        width: parent.width
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 8
            spacing: 8
            PlainLabel {
                objectName: "addScheduleTitle"
                Layout.fillWidth: true
                text: sheet.form.title
                font.pixelSize: 18
                font.weight: Font.Bold
                elide: Text.ElideRight
            }
            ToolButton {
                objectName: "addScheduleClose"
                Accessible.name: "Fermer"
                contentItem: Icon { name: "close"; color: AppTheme.textSecondary }
                onClicked: sheet.close()
            }
        }

        ChoiceField {
            objectName: "teacherField"
            label: "Professeur"
            model: sheet.form.teachers
            textRole: "teacherName"
            currentIndex: sheet.form.teacherIndex
            onChosen: index => sheet.form.chooseTeacher(index)
        }
        ChoiceField {
            objectName: "subjectField"
            label: "Cours"
            enabled: sheet.form.subjectsEnabled
            model: sheet.form.subjects
            textRole: "subjectName"
            currentIndex: sheet.form.subjectIndex
            onChosen: index => sheet.form.chooseSubject(index)
        }
        ChoiceField {
            objectName: "classField"
            label: "Classe"
            model: sheet.form.classes
            textRole: "name"
            currentIndex: sheet.form.classIndex
            onChosen: index => sheet.form.chooseClass(index)
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            implicitHeight: 48
            radius: AppTheme.fieldRadius
            color: AppTheme.paleBlue
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 8
                Icon { name: "calendar_today"; size: 20; color: AppTheme.primary }
                Label {
                    objectName: "addScheduleDay"
                    Layout.fillWidth: true
                    text: sheet.form.dayText
                    textFormat: Text.PlainText
                    font.weight: Font.DemiBold
                    color: AppTheme.primary
                }
            }
        }

        ProfesseurFormButton {
            objectName: "saveScheduleButton"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 8
            text: "Enregistrer"
            accent: AppTheme.primary
            busy: sheet.form.busy
            enabled: !sheet.form.busy
            onClicked: sheet.form.save()
        }
    }

    // A labelled drop-down; its choice comes from the model (`currentIndex`), a pick is reported by `chosen`.
    component ChoiceField: ColumnLayout {
        id: field
        property string label
        property alias model: box.model
        property alias textRole: box.textRole
        property int currentIndex: -1
        signal chosen(int index)
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        spacing: 4
        Label {
            text: field.label
            textFormat: Text.PlainText
            color: field.enabled ? AppTheme.textSecondary : AppTheme.fieldHint
        }
        ComboBox {
            id: box
            objectName: field.objectName + "Box"
            Layout.fillWidth: true
            Accessible.name: field.label
            currentIndex: field.currentIndex
            displayText: currentIndex < 0 ? "" : currentText
            // The model decides the choice (a teacher change empties "Cours"): the binding is put back.
            onActivated: index => {
                field.chosen(index)
                currentIndex = Qt.binding(() => field.currentIndex)
            }
        }
    }
}
