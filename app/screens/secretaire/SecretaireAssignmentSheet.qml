import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tavrin

// One teacher's sheet of check boxes (subjects or homeroom classes), modal, as high as its content. Made by
// the assignments screen's view for one sheet model; it opens at once, closes when the model asks, and goes
// away once closed.
TavBottomSheet {
    id: sheet
    required property SecretaireAssignmentSheetState form
    sizing: "content"
    maxFraction: 0.85

    Component.onCompleted: { form.view = sheet; open() }
    onClosed: { form.dismiss(); destroy() }
    Connections {
        target: sheet.form
        function onCloseRequested() { sheet.close() }
    }

    Column {
        id: body
        width: parent.width
        padding: 20
        topPadding: 4
        spacing: 12
        readonly property real innerWidth: width - 2 * padding

        PlainLabel {
            objectName: "sheetTitle"
            width: body.innerWidth
            text: sheet.form.title
            font.pixelSize: 18
            font.weight: Font.DemiBold
            wrapMode: Text.WordWrap
        }
        Item {
            width: body.innerWidth
            height: 120
            visible: sheet.form.loading
            BusyIndicator {
                objectName: "sheetProgress"
                anchors.centerIn: parent
                running: sheet.form.loading
                Material.accent: AppTheme.primary
            }
        }
        ListView {
            id: choices
            objectName: "sheetChoices"
            width: body.innerWidth
            visible: !sheet.form.loading
            height: Math.min(contentHeight, sheet.windowHeight * 0.85 - 180)
            clip: true
            model: sheet.form.choices
            delegate: CheckDelegate {
                id: choice
                required property int index
                required property string name
                required property bool chosen
                objectName: "choice_" + index
                width: ListView.view.width
                text: name
                Accessible.name: name
                checkState: chosen ? Qt.Checked : Qt.Unchecked
                contentItem: PlainLabel {
                    text: choice.name
                    elide: Text.ElideRight
                    verticalAlignment: Text.AlignVCenter
                    rightPadding: choice.indicator.width + choice.spacing
                }
                onToggled: {
                    sheet.form.setChecked(index, checkState === Qt.Checked)
                    checkState = Qt.binding(() => choice.chosen ? Qt.Checked : Qt.Unchecked)
                }
            }
        }
        ProfesseurFormButton {
            objectName: "saveButton"
            width: body.innerWidth
            text: "Enregistrer"
            accent: AppTheme.primary
            busy: sheet.form.saving
            enabled: sheet.form.canSave
            onClicked: sheet.form.save()
        }
    }
}
