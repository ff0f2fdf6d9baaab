import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavrin

// "Attributions Surveillants", pushed over the director's home: the supervisors as chips, then every class
// with the switch of the chosen supervisor. The switches show the model's set and never toggle themselves;
// every rule lives in DirecteurAssignSupervisorsScreenState.
Page {
    id: page
    objectName: "assignSupervisorsScreen"
    title: "Attributions Surveillants"
    background: Rectangle { color: AppTheme.background }
    header: TavAppBar {
        title: "Attributions Surveillants"
        implyBackButton: true
    }

    DirecteurAssignSupervisorsScreenState {
        id: screen
        view: page
    }

    BusyIndicator {
        objectName: "assignmentsProgress"
        anchors.centerIn: parent
        running: screen.showInitialProgress
        visible: running
        Material.accent: AppTheme.primary
    }

    ColumnLayout {
        anchors.fill: parent
        visible: !screen.showInitialProgress
        spacing: 0

        ListView {
            id: chips
            objectName: "supervisorChips"
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            orientation: ListView.Horizontal
            clip: true
            spacing: 8
            leftMargin: 16
            rightMargin: 16
            topMargin: 12
            bottomMargin: 12
            model: screen.supervisors
            delegate: TavChip {
                id: chip
                required property int index
                required property string name
                required property bool selectable
                required property bool selected
                objectName: "supervisorChip_" + index
                text: name
                checkable: false
                checked: selected
                showCheck: false
                outlined: true
                selectedTextColor: AppTheme.primary
                textColor: AppTheme.textSecondary
                enabled: selectable
                opacity: selectable ? 1 : 0.5
                Accessible.name: name
                // Outlined in dark blue when chosen, no outline otherwise.
                background: Rectangle {
                    implicitHeight: 32
                    radius: AppTheme.chipRadius
                    color: chip.checked ? AppTheme.chipSelected : AppTheme.chip
                    border.width: chip.checked ? 1 : 0
                    border.color: AppTheme.primary
                }
                onClicked: screen.chooseSupervisor(index)
            }
        }
        TavDivider { Layout.fillWidth: true }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            PlainLabel {
                objectName: "choosePrompt"
                anchors.centerIn: parent
                visible: screen.showPrompt
                text: "Sélectionnez un surveillant"
                color: AppTheme.textSecondary
                font.pixelSize: 15
            }

            BusyIndicator {
                objectName: "classAssignmentsProgress"
                anchors.centerIn: parent
                running: screen.showClassProgress
                visible: running
                Material.accent: AppTheme.primary
            }

            ListView {
                id: classList
                objectName: "assignmentClassList"
                anchors.fill: parent
                visible: screen.showClassList
                clip: true
                topMargin: 8
                bottomMargin: 8
                model: screen.classes
                delegate: Item {
                    id: entry
                    required property int index
                    required property string name
                    required property string code
                    required property bool assigned
                    width: ListView.view.width
                    height: card.height + 2 * AppTheme.cardMarginV

                    Rectangle {
                        id: card
                        objectName: "classCard_" + entry.index
                        width: Math.min(entry.width - 2 * AppTheme.cardMarginH, 720)
                        x: (entry.width - width) / 2
                        y: AppTheme.cardMarginV
                        height: 72
                        radius: 12
                        color: "white"
                        border.width: entry.assigned ? 1.5 : 1
                        border.color: entry.assigned ? AppTheme.primary : AppTheme.border

                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: 16
                            anchors.rightMargin: 8
                            spacing: 8
                            Column {
                                Layout.fillWidth: true
                                spacing: 2
                                PlainLabel {
                                    objectName: "classCardName"
                                    width: parent.width
                                    text: entry.name
                                    font.pixelSize: 15
                                    font.weight: Font.DemiBold
                                    elide: Text.ElideRight
                                }
                                PlainLabel {
                                    objectName: "classCardCode"
                                    width: parent.width
                                    text: entry.code
                                    color: AppTheme.textSecondary
                                    elide: Text.ElideRight
                                }
                            }
                            Switch {
                                objectName: "classSwitch_" + entry.index
                                checkable: false
                                checked: entry.assigned
                                enabled: !screen.saving
                                Material.accent: AppTheme.primary
                                Accessible.name: entry.name
                                onClicked: screen.toggleAssignment(entry.index, !entry.assigned)
                            }
                        }
                    }
                }
            }

            Rectangle {
                objectName: "savingCover"
                anchors.fill: parent
                visible: screen.saving && screen.showClassList
                color: "#66000000"
                MouseArea { anchors.fill: parent; hoverEnabled: true }
                BusyIndicator {
                    anchors.centerIn: parent
                    running: parent.visible
                    Material.accent: "white"
                }
            }
        }
    }
}
