import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import Tavrin

// The view of a report-card upload (ReportCardUploadScreenState): selectors, file and photograph buttons, the
// instructions, the progress, the error box and the upload button. It only lays out and binds.
Item {
    id: pane
    objectName: "reportCardUploadPane"
    required property ReportCardUploadScreenState upload
    property bool showPhoto: upload.photoAllowed

    BusyIndicator {
        objectName: "uploadClassesSpinner"
        anchors.centerIn: parent
        running: pane.upload.loading
        visible: pane.upload.loading
    }

    Flickable {
        id: flick
        anchors.fill: parent
        visible: !pane.upload.loading
        contentHeight: column.implicitHeight + 32
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: flick.width - 32
            spacing: 12

            Label { text: "Classe"; color: AppTheme.textSecondary }
            ComboBox {
                objectName: "uploadClassSelector"
                Layout.fillWidth: true
                Accessible.name: "Classe"
                model: pane.upload.classes
                textRole: "label"
                valueRole: "id"
                currentIndex: indexOfValue(pane.upload.chosenClassId)
                displayText: currentIndex < 0 ? "" : currentText
                onActivated: index => pane.upload.chooseClass(valueAt(index))
            }
            Label { text: "Période"; color: AppTheme.textSecondary }
            ComboBox {
                objectName: "uploadTermSelector"
                Layout.fillWidth: true
                Accessible.name: "Période"
                model: pane.upload.terms
                currentIndex: pane.upload.terms.indexOf(pane.upload.chosenTerm)
                displayText: currentIndex < 0 ? "" : currentText
                onActivated: index => pane.upload.chooseTerm(pane.upload.terms[index])
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                TavOutlinedButton {
                    objectName: "pickFilesButton"
                    Layout.fillWidth: true
                    text: pane.upload.fileButtonText
                    leftPadding: 36  // room for the icon
                    enabled: !pane.upload.uploading
                    onClicked: pane.upload.pickFiles()
                    Icon { name: "attach_file"; size: 18; anchors.left: parent.left; anchors.leftMargin: 8; anchors.verticalCenter: parent.verticalCenter }
                }
                TavOutlinedButton {
                    objectName: "takePhotoButton"
                    visible: pane.showPhoto
                    text: "Prendre une photo"
                    leftPadding: 36  // room for the icon
                    enabled: !pane.upload.uploading
                    onClicked: pane.upload.takePhoto()
                    Icon { name: "camera_alt"; size: 18; anchors.left: parent.left; anchors.leftMargin: 8; anchors.verticalCenter: parent.verticalCenter }
                }
            }

            TavFilledButton {
                objectName: "clearSelectionButton"
                visible: pane.upload.showClear
                text: "Vider la sélection"
                background: Rectangle { implicitHeight: 40; radius: 8; color: "#991B1B" }
                onClicked: pane.upload.clearSelection()
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: instructions.implicitHeight + 24
                radius: 8
                color: AppTheme.paleBlue
                border.color: AppTheme.border
                ColumnLayout {
                    id: instructions
                    x: 12
                    y: 12
                    width: parent.width - 24
                    spacing: 4
                    Label { text: "Instructions pour le nom des fichiers :"; font.bold: true; Layout.fillWidth: true; wrapMode: Text.Wrap }
                    Label { text: "• Chaque fichier doit être nommé : MATRICULE.extension"; Layout.fillWidth: true; wrapMode: Text.Wrap }
                    Label { text: "• Extensions acceptées : .pdf, .png, .jpg"; Layout.fillWidth: true; wrapMode: Text.Wrap }
                    Label { text: "• Exemples corrects : \"12345.pdf\", \"67890.jpg\""; color: "#065F46"; Layout.fillWidth: true; wrapMode: Text.Wrap }
                    Label { text: "• Vous pouvez sélectionner plusieurs fichiers à la fois"; color: "#1D4ED8"; Layout.fillWidth: true; wrapMode: Text.Wrap }
                }
            }

            ColumnLayout {
                visible: pane.upload.uploading
                Layout.fillWidth: true
                spacing: 6
                ProgressBar { objectName: "uploadProgress"; Layout.fillWidth: true; value: pane.upload.progress }
                Label { objectName: "uploadProgressText"; Layout.alignment: Qt.AlignHCenter; text: pane.upload.progressText }
                Label { objectName: "uploadCountsText"; Layout.alignment: Qt.AlignHCenter; visible: pane.upload.showCounts; text: pane.upload.countsText }
            }

            Rectangle {
                objectName: "uploadErrorBox"
                visible: pane.upload.showErrors
                Layout.fillWidth: true
                implicitHeight: errorColumn.implicitHeight + 24
                radius: 8
                color: "#FEE2E2"
                border.color: "#991B1B"
                ColumnLayout {
                    id: errorColumn
                    x: 12
                    y: 12
                    width: parent.width - 24
                    spacing: 4
                    Label { text: "Erreurs :"; color: "#991B1B"; font.bold: true }
                    // The lines in a plain column: a layout holding a repeater's items reads them after the
                    // repeater has replaced them (the list is given again on every progress report).
                    Column {
                        id: errorLines
                        Layout.fillWidth: true
                        spacing: 4
                        Repeater {
                            model: pane.upload.errorPreview
                            PlainLabel {
                                objectName: "uploadErrorLine"
                                required property string modelData
                                width: errorLines.width
                                text: modelData
                                color: "#991B1B"
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                    PlainLabel { visible: pane.upload.moreErrorsText !== ""; text: pane.upload.moreErrorsText; color: "#991B1B" }
                }
            }

            TavFilledButton {
                objectName: "uploadButton"
                Layout.fillWidth: true
                enabled: pane.upload.canUpload
                text: pane.upload.uploadButtonText
                BusyIndicator {
                    visible: pane.upload.uploading
                    running: visible
                    width: 20; height: 20
                    anchors.left: parent.left; anchors.leftMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    Material.accent: "white"
                }
                onClicked: pane.upload.upload()
            }
        }
    }

    // The photograph's student chooser.
    TavBottomSheet {
        id: chooser
        objectName: "studentChooserSheet"
        sizing: "fixed"
        fraction: 0.6
        parent: Overlay.overlay
        Connections {
            target: pane.upload.studentChooser
            function onAsked() { chooser.open() }
        }
        onClosed: pane.upload.studentChooser.dismiss()
        PlainLabel {
            id: chooserTitle
            x: 16
            width: parent.width - 32
            text: "Choisir un élève"
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }
        ListView {
            objectName: "studentChoiceList"
            anchors.top: chooserTitle.bottom
            anchors.topMargin: 8
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            clip: true
            model: pane.upload.students
            delegate: ItemDelegate {
                required property int index
                required property string name
                required property string matricule
                width: ListView.view.width
                Accessible.name: name
                contentItem: Column {
                    PlainLabel { text: name; font.pixelSize: 15 }
                    PlainLabel { visible: matricule !== ""; text: matricule; color: AppTheme.textSecondary; font.pixelSize: 13 }
                }
                onClicked: { pane.upload.studentChooser.answer(index); chooser.close() }
                TavDivider { anchors.bottom: parent.bottom; width: parent.width }
            }
        }
    }
}
