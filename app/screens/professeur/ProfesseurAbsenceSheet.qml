import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavrin

// The absence sheet: opens at 70 % of the window's height and is dragged up to 95 %. Made by the action
// screen's view for one sheet model; it opens at once, closes when the model asks, and goes away once closed.
TavBottomSheet {
    id: sheet
    objectName: "absenceSheet"
    required property ProfesseurAbsenceSheetState form
    readonly property color red: "#991B1B"
    sizing: "draggable"

    Component.onCompleted: { form.view = sheet; open() }
    onClosed: { form.dismiss(); destroy() }
    Connections {
        target: sheet.form
        function onCloseRequested() { sheet.close() }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            Layout.topMargin: 0
            spacing: 8
            Icon {
                name: "person_off"
                color: sheet.red
            }
            PlainLabel {
                objectName: "absenceTitle"
                Layout.fillWidth: true
                text: sheet.form.title
                font.pixelSize: 18
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
        }
        TavDivider { Layout.fillWidth: true }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: sheet.form.loading
            BusyIndicator {
                objectName: "absenceProgress"
                anchors.centerIn: parent
                running: sheet.form.loading
                Material.accent: sheet.red
            }
        }

        ItemDelegate {
            id: selectAll
            objectName: "selectAllRow"
            visible: !sheet.form.loading
            Layout.fillWidth: true
            text: "Tout sélectionner"
            Accessible.name: text
            onClicked: sheet.form.toggleAll()
            contentItem: RowLayout {
                spacing: 8
                CheckBox {
                    objectName: "selectAllBox"
                    checked: sheet.form.allSelected
                    Material.accent: sheet.red
                    Accessible.name: "Tout sélectionner"
                    onToggled: {
                        sheet.form.setAllSelected(checked)
                        checked = Qt.binding(() => sheet.form.allSelected)
                    }
                }
                Label {
                    Layout.fillWidth: true
                    text: selectAll.text
                    font.weight: Font.Bold
                    textFormat: Text.PlainText
                }
            }
        }

        ListView {
            id: list
            objectName: "absenceList"
            visible: !sheet.form.loading
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 6
            model: sheet.form.rows
            delegate: Item {
                id: entry
                required property int index
                required property string studentName
                required property bool absent
                required property bool selectable
                required property bool selected
                width: ListView.view.width
                height: card.height

                TavCard {
                    id: card
                    objectName: "absenceCard_" + entry.index
                    x: 16
                    width: entry.width - 32
                    height: row.implicitHeight + 16
                    elevation: 0
                    radius: 10
                    borderColor: entry.selected ? sheet.red : "#E5E7EB"
                    borderWidth: entry.selected ? 2 : 1

                    MouseArea {
                        anchors.fill: parent
                        enabled: entry.selectable
                        onClicked: sheet.form.toggleRow(entry.index)
                    }
                    RowLayout {
                        id: row
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.leftMargin: 4
                        anchors.rightMargin: 12
                        spacing: 4
                        CheckBox {
                            id: box
                            objectName: "absenceBox"
                            checked: entry.selected
                            enabled: entry.selectable
                            Material.accent: sheet.red
                            Accessible.name: entry.studentName
                            onToggled: {
                                sheet.form.setRowSelected(entry.index, checked)
                                checked = Qt.binding(() => entry.selected)
                            }
                        }
                        PlainLabel {
                            objectName: "absenceName"
                            Layout.fillWidth: true
                            text: entry.studentName
                            elide: Text.ElideRight
                        }
                        Rectangle {
                            objectName: "absentBadge"
                            visible: entry.absent
                            radius: 6
                            color: "#FEE2E2"
                            implicitWidth: badge.implicitWidth + 12
                            implicitHeight: badge.implicitHeight + 4
                            Label {
                                id: badge
                                anchors.centerIn: parent
                                text: "Absent"
                                color: sheet.red
                                font.pixelSize: 11
                                font.weight: Font.DemiBold
                                textFormat: Text.PlainText
                            }
                        }
                    }
                }
            }
        }

        ProfesseurFormButton {
            objectName: "confirmAbsencesButton"
            visible: !sheet.form.loading
            Layout.fillWidth: true
            Layout.margins: 16
            text: sheet.form.confirmText
            accent: sheet.red
            busy: sheet.form.submitting
            enabled: sheet.form.canConfirm
            onClicked: sheet.form.submit()
        }
    }

    TavConfirmDialog {
        objectName: "absenceConfirmDialog"
        question: sheet.form.confirmation
    }
}
