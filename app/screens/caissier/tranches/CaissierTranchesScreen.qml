import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavrin

// The fee instalments of the active year, one card each; the add button and each card's edit button.
// Every rule lives in CaissierTranchesScreenState; this view only lays out and binds.
Page {
    id: page
    objectName: "caissierTranchesScreen"
    background: Rectangle { color: AppTheme.background }
    header: TavAppBar {
        title: "Tranches"
        implyBackButton: true
        RoundButton {
            objectName: "addTrancheButton"
            flat: true
            Accessible.name: "Créer une tranche"
            ToolTip.visible: hovered
            ToolTip.text: "Créer une tranche"
            contentItem: Icon { name: "add"; color: AppTheme.appBarForeground }
            onClicked: screen.openCreate()
        }
    }

    CaissierTranchesScreenState {
        id: screen
        view: page
    }

    TavInfoDialog { objectName: "lockedDialog"; question: screen.lockedDialog }

    BusyIndicator {
        objectName: "tranchesProgress"
        anchors.centerIn: parent
        running: screen.loading
        visible: running
        Material.accent: AppTheme.primary
    }

    EmptyState {
        objectName: "tranchesEmpty"
        anchors.fill: parent
        visible: !screen.loading && list.count === 0
        message: "Aucune tranche trouvée"
        icon: "receipt"
    }

    ListView {
        id: list
        objectName: "trancheList"
        anchors.fill: parent
        visible: !screen.loading && count > 0
        clip: true
        topMargin: 8
        bottomMargin: 8
        model: screen.tranches
        delegate: Item {
            id: entry
            required property int index
            required property string label
            required property string amountText
            required property string startText
            required property string endText
            required property bool locked
            required property string editTooltip
            required property var classNames
            width: ListView.view.width
            height: card.height + 2 * AppTheme.cardMarginV

            TavCard {
                id: card
                objectName: "trancheCard_" + entry.index
                width: Math.min(entry.width - 2 * AppTheme.cardMarginH, 720)
                x: (entry.width - width) / 2
                y: AppTheme.cardMarginV
                padding: 16

                ColumnLayout {
                    width: card.width - 2 * card.padding
                    spacing: 8
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 4
                            PlainLabel {
                                objectName: "trancheLabel"
                                Layout.fillWidth: true
                                text: entry.label
                                font.pixelSize: 16
                                font.weight: Font.DemiBold
                                elide: Text.ElideRight
                            }
                            PlainLabel {
                                objectName: "trancheAmount"
                                visible: entry.amountText.length > 0
                                text: entry.amountText
                                color: AppTheme.primary
                                font.weight: Font.DemiBold
                            }
                        }
                        RoundButton {
                            objectName: "editTrancheButton"
                            flat: true
                            Accessible.name: entry.editTooltip
                            ToolTip.visible: hovered
                            ToolTip.text: entry.editTooltip
                            contentItem: Icon { name: "edit"; color: entry.locked ? "#9CA3AF" : "#1E3A8A" }
                            onClicked: screen.openEdit(entry.index)
                        }
                        ColumnLayout {
                            spacing: 2
                            PlainLabel {
                                objectName: "trancheStart"
                                visible: entry.startText.length > 0
                                Layout.alignment: Qt.AlignRight
                                text: entry.startText
                                color: AppTheme.textSecondary
                                font.pixelSize: 12
                            }
                            PlainLabel {
                                objectName: "trancheEnd"
                                visible: entry.endText.length > 0
                                Layout.alignment: Qt.AlignRight
                                text: entry.endText
                                color: AppTheme.textSecondary
                                font.pixelSize: 12
                            }
                        }
                    }
                    Flow {
                        Layout.fillWidth: true
                        visible: entry.classNames.length > 0
                        spacing: 6
                        Repeater {
                            model: entry.classNames
                            TavChip {
                                required property string modelData
                                objectName: "trancheClassChip"
                                maxWidth: parent.width
                                text: modelData
                                checkable: false
                                focusPolicy: Qt.NoFocus
                                Accessible.name: modelData
                            }
                        }
                    }
                }
            }
        }
    }
}
