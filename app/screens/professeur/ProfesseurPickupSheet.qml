import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavrin

// The pick-up sheet: opens at 70 % of the window's height and is dragged up to 95 %; it stays open after
// each pick-up. Made by the action screen's view for one sheet model; it goes away once closed.
TavBottomSheet {
    id: sheet
    objectName: "pickupSheet"
    required property ProfesseurPickupSheetState form
    readonly property color teal: "#009688"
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
                name: "directions_walk"
                color: sheet.teal
            }
            PlainLabel {
                objectName: "pickupTitle"
                Layout.fillWidth: true
                text: sheet.form.title
                font.pixelSize: 18
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            Label {
                objectName: "pickupCounter"
                text: sheet.form.counterText
                color: sheet.teal
                font.pixelSize: 16
                font.weight: Font.Bold
                textFormat: Text.PlainText
            }
        }
        TavDivider { Layout.fillWidth: true }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: sheet.form.loading
            BusyIndicator {
                objectName: "pickupProgress"
                anchors.centerIn: parent
                running: sheet.form.loading
                Material.accent: sheet.teal
            }
        }

        ListView {
            objectName: "pickupList"
            visible: !sheet.form.loading
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: 8
            clip: true
            spacing: 6
            model: sheet.form.rows
            delegate: Item {
                id: entry
                required property int index
                required property string studentName
                required property bool pickedUp
                required property bool recording
                width: ListView.view.width
                height: card.height

                TavCard {
                    id: card
                    objectName: "pickupCard_" + entry.index
                    x: 16
                    width: entry.width - 32
                    height: 56
                    elevation: 0
                    radius: 10
                    borderColor: entry.pickedUp ? sheet.teal : "#E5E7EB"
                    borderWidth: entry.pickedUp ? 2 : 1

                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        spacing: 10
                        Icon {
                            name: entry.pickedUp ? "check_circle" : "radio_button_unchecked"
                            color: entry.pickedUp ? sheet.teal : "#9CA3AF"
                        }
                        PlainLabel {
                            objectName: "pickupName"
                            Layout.fillWidth: true
                            text: entry.studentName
                            elide: Text.ElideRight
                        }
                        BusyIndicator {
                            objectName: "pickupRowProgress"
                            visible: entry.recording
                            running: visible
                            implicitWidth: 24
                            implicitHeight: 24
                            Material.accent: sheet.teal
                        }
                        Label {
                            objectName: "pickedUpLabel"
                            visible: !entry.recording && entry.pickedUp
                            text: "✓ Récupéré"
                            color: sheet.teal
                            font.weight: Font.Bold
                            textFormat: Text.PlainText
                        }
                        Button {
                            objectName: "pickupButton"
                            visible: !entry.recording && !entry.pickedUp
                            text: "Récupéré"
                            Accessible.name: text
                            Accessible.description: entry.studentName
                            font.capitalization: Font.MixedCase
                            Material.background: sheet.teal
                            Material.foreground: "white"
                            onClicked: sheet.form.markPickedUp(entry.index)
                        }
                    }
                }
            }
        }
    }

    TavConfirmDialog {
        objectName: "pickupConfirmDialog"
        question: sheet.form.confirmation
    }
}
