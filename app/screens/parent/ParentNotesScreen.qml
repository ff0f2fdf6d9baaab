import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavrin

// The parent's "Notes" tab: the pending card, then one card per report card that may be shown. It only lays
// out and binds.
Page {
    id: page
    objectName: "parentNotesScreen"
    title: "Notes"
    background: Rectangle { color: AppTheme.background }
    header: TavAppBar {
        title: "Notes"
        implyBackButton: false
    }
    ParentNotesScreenState { id: notes; view: page }

    BusyIndicator {
        objectName: "notesSpinner"
        anchors.centerIn: parent
        running: notes.loading
        visible: notes.loading
        Material.accent: AppTheme.primary
    }

    Rectangle {
        objectName: "noBulletinsCard"
        visible: !notes.loading && notes.empty
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 420)
        height: noneColumn.implicitHeight + 48
        radius: 12
        color: "white"
        border.color: AppTheme.border
        Column {
            id: noneColumn
            anchors.centerIn: parent
            width: parent.width - 32
            spacing: 12
            Icon { name: "description"; size: 48; color: AppTheme.textSecondary; anchors.horizontalCenter: parent.horizontalCenter }
            Label { text: "Aucun bulletin disponible pour le moment."; width: parent.width; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap }
        }
    }

    ListView {
        objectName: "notesList"
        anchors.fill: parent
        anchors.margins: 16
        visible: !notes.loading && !notes.empty
        spacing: 12
        clip: true
        model: notes.entries
        delegate: Loader {
            id: entry
            required property int index
            required property string kind
            required property string term
            required property string format
            required property string imageSource
            required property string published
            width: ListView.view.width
            sourceComponent: kind === "pending" ? pendingCard : reportCard

            Component {
                id: pendingCard
                Rectangle {
                    objectName: "pendingCard"
                    width: parent ? parent.width : 0
                    implicitHeight: pendingRow.implicitHeight + 32
                    radius: 12
                    color: Qt.rgba(0x92 / 255, 0x40 / 255, 0x0E / 255, 0.1)
                    RowLayout {
                        id: pendingRow
                        x: 16; y: 16
                        width: parent.width - 32
                        spacing: 12
                        Icon { name: "info_outline"; size: 28; color: "#92400E" }
                        ColumnLayout {
                            Layout.fillWidth: true
                            Label { text: "Bulletin(s) en attente"; color: "#92400E"; font.bold: true }
                            Label {
                                text: "Veuillez vous rendre à l'école pour valider la présence et consulter les résultats."
                                Layout.fillWidth: true
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                }
            }
            Component {
                id: reportCard
                Rectangle {
                    objectName: "reportCard"
                    width: parent ? parent.width : 0
                    implicitHeight: cardColumn.implicitHeight + 32
                    radius: 12
                    color: "white"
                    border.color: AppTheme.border
                    ColumnLayout {
                        id: cardColumn
                        x: 16; y: 16
                        width: parent.width - 32
                        spacing: 12
                        ParentPeriodBadge {
                            term: entry.term
                            Layout.maximumWidth: cardColumn.width
                        }
                        RowLayout {
                            visible: format === "pdf"
                            Layout.fillWidth: true
                            spacing: 12
                            TavOutlinedButton {
                                objectName: "viewButton"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                text: "Voir"
                                onClicked: notes.openBulletin(entry.index, false)
                                Icon { name: "picture_as_pdf"; size: 18; color: AppTheme.primary; anchors.left: parent.left; anchors.leftMargin: 12; anchors.verticalCenter: parent.verticalCenter }
                            }
                            TavFilledButton {
                                objectName: "downloadButton"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                text: "Télécharger"
                                onClicked: notes.openBulletin(entry.index, true)
                                Icon { name: "download"; size: 18; color: "white"; anchors.left: parent.left; anchors.leftMargin: 12; anchors.verticalCenter: parent.verticalCenter }
                            }
                        }
                        Item {
                            visible: format === "png" || format === "jpg"
                            Layout.fillWidth: true
                            implicitHeight: visible ? Math.max(200, image.status === Image.Ready ? image.paintedHeight : 200) : 0
                            Image {
                                id: image
                                objectName: "bulletinImage"
                                width: parent.width
                                fillMode: Image.PreserveAspectFit
                                asynchronous: true
                                source: parent.visible ? imageSource : ""
                                visible: status === Image.Ready
                            }
                            Rectangle {
                                objectName: "imageLoadingBox"
                                anchors.fill: parent
                                visible: image.status === Image.Loading
                                color: "white"
                                ProgressBar {
                                    anchors.centerIn: parent
                                    width: 120
                                    value: image.progress
                                    indeterminate: image.progress <= 0
                                }
                            }
                            Rectangle {
                                objectName: "brokenImageBox"
                                anchors.fill: parent
                                visible: image.status === Image.Error || imageSource === ""
                                color: "white"
                                border.color: AppTheme.border
                                Icon { anchors.centerIn: parent; name: "broken_image"; size: 48; color: AppTheme.textSecondary }
                            }
                            MouseArea {
                                anchors.fill: parent
                                Accessible.role: Accessible.Button
                                Accessible.name: "Voir"
                                Accessible.onPressAction: notes.openBulletin(entry.index, false)
                                onClicked: notes.openBulletin(entry.index, false)
                            }
                            RoundButton {
                                objectName: "downloadImageButton"
                                anchors.top: parent.top
                                anchors.right: parent.right
                                anchors.margins: 8
                                Material.background: "white"
                                Accessible.name: "Télécharger l'image"
                                ToolTip.visible: hovered
                                ToolTip.text: "Télécharger l'image"
                                contentItem: Icon { name: "download"; size: 20; color: AppTheme.primary }
                                onClicked: notes.openBulletin(entry.index, true)
                            }
                        }
                        PlainLabel { text: published; color: AppTheme.textSecondary }
                    }
                }
            }
        }
    }
}
