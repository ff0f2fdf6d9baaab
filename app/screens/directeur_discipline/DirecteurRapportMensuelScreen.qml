import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavrin

// The director of discipline's PDF report: the period, its range, and the download button.
// Every rule lives in DirecteurRapportMensuelScreenState; this view only lays out and binds.
Page {
    id: page
    objectName: "directeurRapportMensuelScreen"
    background: Rectangle { color: AppTheme.background }
    header: TavAppBar {
        title: "Rapport Disciplinaire"
        implyBackButton: true
    }

    DirecteurRapportMensuelScreenState {
        id: screen
        view: page
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        clip: true

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: Math.min(flick.width - 32, 720)
            spacing: 12

            Label {
                text: "Période"
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: AppTheme.textPrimary
            }

            TavSegmentedButtons {
                objectName: "periodButtons"
                Layout.fillWidth: true
                labels: screen.periodLabels
                currentIndex: screen.period
                onActivated: (index) => screen.period = index
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: rangeRow.implicitHeight + 24
                radius: 8
                color: "#F3F4F6"
                RowLayout {
                    id: rangeRow
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 8
                    Icon { name: "calendar_today"; size: 18; color: AppTheme.textSecondary }
                    PlainLabel {
                        objectName: "rangeText"
                        Layout.fillWidth: true
                        text: screen.rangeText
                        color: AppTheme.textSecondary
                        wrapMode: Text.Wrap
                    }
                }
            }

            TavFilledButton {
                id: downloadButton
                objectName: "downloadButton"
                Layout.fillWidth: true
                Layout.topMargin: 8
                Layout.preferredHeight: 52
                enabled: !screen.generating
                text: screen.buttonText
                Accessible.name: screen.buttonText
                onClicked: screen.generateAndDownloadPDF()
                contentItem: RowLayout {
                    spacing: 8
                    Item { Layout.fillWidth: true }
                    BusyIndicator {
                        objectName: "generatingProgress"
                        visible: screen.generating
                        running: screen.generating
                        Layout.preferredWidth: 20
                        Layout.preferredHeight: 20
                        Material.accent: "white"
                    }
                    Icon {
                        visible: !screen.generating
                        name: "download"
                        size: 20
                        color: "white"
                    }
                    Text {
                        text: downloadButton.text
                        font: downloadButton.font
                        color: "white"
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                    }
                    Item { Layout.fillWidth: true }
                }
            }
        }
    }
}
