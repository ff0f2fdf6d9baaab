import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavrin

// The form of a tranche (edit or creation): amount, period, classes, and for a creation the yearly total
// per class. Every rule lives in the form model (CaissierTrancheFormState); this view only lays out and binds.
Page {
    id: page
    required property CaissierTrancheFormState form
    background: Rectangle { color: AppTheme.background }
    header: TavAppBar {
        title: page.form.title
        implyBackButton: true
    }

    Component.onCompleted: { form.view = page; form.start() }

    TavDateRangePicker { objectName: "periodPicker"; question: page.form.periodQuestion }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        clip: true

        ColumnLayout {
            id: column
            x: (parent.width - width) / 2
            y: 16
            width: Math.min(page.width - 32, 640)
            spacing: 10

            PlainLabel { text: "Montant"; font.weight: Font.DemiBold }
            TavTextField {
                objectName: "amountField"
                Layout.fillWidth: true
                label: "Montant"
                hint: "Ex: 100.00"
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                validator: RegularExpressionValidator { regularExpression: /[0-9.,]*/ }
                text: page.form.amountText
                onTextEdited: page.form.amountText = text
                onAccepted: page.form.submit()
            }

            PlainLabel { text: "Période (optionnel)"; font.weight: Font.DemiBold; Layout.topMargin: 8 }
            RowLayout {
                Layout.fillWidth: true
                TavOutlinedButton {
                    objectName: "periodButton"
                    Layout.fillWidth: true
                    text: page.form.periodText
                    onClicked: page.form.pickPeriod()
                }
                RoundButton {
                    objectName: "clearPeriodButton"
                    visible: page.form.hasPeriod
                    flat: true
                    Accessible.name: "Effacer la période"
                    contentItem: Icon { name: "close"; color: AppTheme.textSecondary }
                    onClicked: page.form.clearPeriod()
                }
            }

            PlainLabel { text: "Classes (sélection multiple)"; font.weight: Font.DemiBold; Layout.topMargin: 8 }
            ItemDelegate {
                id: classBox
                objectName: "classBox"
                Layout.fillWidth: true
                Accessible.name: "Classes (sélection multiple)"
                onClicked: picker.open()
                background: Rectangle {
                    radius: 8
                    color: AppTheme.surface
                    border.color: AppTheme.border
                }
                contentItem: Flow {
                    spacing: 6
                    PlainLabel {
                        visible: page.form.selectedNames.length === 0
                        text: "Aucune classe sélectionnée"
                        color: AppTheme.textSecondary
                    }
                    Repeater {
                        model: page.form.selectedNames
                        TavChip {
                            required property string modelData
                            objectName: "selectedClassChip"
                            text: modelData
                            checkable: false
                            focusPolicy: Qt.NoFocus
                            Accessible.name: modelData
                            onClicked: picker.open()
                        }
                    }
                }
            }

            PlainLabel {
                visible: page.form.creating
                text: "Total annuel par classe (optionnel)"
                font.weight: Font.DemiBold
                Layout.topMargin: 8
            }
            TavTextField {
                objectName: "annualTotalField"
                visible: page.form.creating
                Layout.fillWidth: true
                label: "Total annuel par classe (optionnel)"
                hint: "Ex: 1200.00"
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                validator: RegularExpressionValidator { regularExpression: /[0-9.,]*/ }
                text: page.form.annualTotalText
                onTextEdited: page.form.annualTotalText = text
                onAccepted: page.form.submit()
            }

            TavFilledButton {
                objectName: "submitButton"
                Layout.fillWidth: true
                Layout.topMargin: 16
                text: page.form.busy ? "" : page.form.submitText
                Accessible.name: page.form.submitText
                enabled: !page.form.busy
                onClicked: page.form.submit()
                BusyIndicator {
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                    running: page.form.busy
                    visible: running
                    Material.accent: "white"
                }
            }
        }
    }

    // The class picker.
    TavBottomSheet {
        id: picker
        objectName: "classPicker"
        sizing: "content"
        Item {
            width: parent.width
            height: 420 - 24 - 8
            RowLayout {
                id: pickerHead
                width: parent.width
                PlainLabel {
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    text: "Choisir les classes"
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                }
                TavTextButton {
                    objectName: "closePickerButton"
                    text: "Fermer"
                    onClicked: picker.close()
                }
            }
            TavDivider { id: pickerDivider; anchors.top: pickerHead.bottom; width: parent.width }
            BusyIndicator {
                anchors.centerIn: classList
                running: page.form.pickerWaits
                visible: running
                Material.accent: AppTheme.primary
            }
            ListView {
                id: classList
                objectName: "classPickerList"
                anchors.top: pickerDivider.bottom
                anchors.bottom: parent.bottom
                width: parent.width
                clip: true
                model: page.form.classes
                delegate: CheckDelegate {
                    required property int index
                    required property string label
                    required property bool ticked
                    width: ListView.view.width
                    text: label
                    checked: ticked
                    Accessible.name: label
                    onToggled: page.form.toggleClass(index)
                }
            }
        }
    }
}
