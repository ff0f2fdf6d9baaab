import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavrin

// The app's own file chooser (a FileChooser model): the folder shown with its parent and home buttons, its
// sub-folders and its files with a tick each, and "Tout sélectionner", "Annuler", "Choisir (n)". Made by the
// file picker over the asking screen's window when the desktop offers no chooser; it opens at once. The list
// works from the keyboard: arrows move, Space ticks, Enter opens a folder or ticks a file, Backspace goes up,
// Ctrl+A ticks every file of the folder.
// Any way of closing other than "Choisir" answers no.
Dialog {
    id: dialog
    objectName: "fileChooserDialog"
    required property FileChooser chooser
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 640, 640)
    height: Math.min(parent ? parent.height - 48 : 560, 560)
    modal: true
    closePolicy: Popup.CloseOnEscape
    title: chooser.title
    padding: 0
    topPadding: 0

    Component.onCompleted: open()
    onOpened: files.forceActiveFocus()
    onClosed: chooser.cancel()

    contentItem: ColumnLayout {
        spacing: 0
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 16
            spacing: 4
            ToolButton {
                objectName: "fileChooserUp"
                Accessible.name: "Dossier parent"
                enabled: dialog.chooser.canGoUp
                focusPolicy: Qt.NoFocus
                contentItem: Icon { name: "arrow_upward"; opacity: parent.enabled ? 1 : 0.38 }
                onClicked: dialog.chooser.goUp()
                ToolTip.visible: hovered
                ToolTip.text: Accessible.name
            }
            ToolButton {
                objectName: "fileChooserHome"
                Accessible.name: "Dossier personnel"
                enabled: !dialog.chooser.atHome
                focusPolicy: Qt.NoFocus
                contentItem: Icon { name: "home"; opacity: parent.enabled ? 1 : 0.38 }
                onClicked: dialog.chooser.goHome()
                ToolTip.visible: hovered
                ToolTip.text: Accessible.name
            }
            TavText {
                objectName: "fileChooserFolder"
                Layout.fillWidth: true
                text: dialog.chooser.folder
                textFormat: Text.PlainText
                elide: Text.ElideLeft
                color: AppTheme.textSecondary
                font.pixelSize: 13
            }
        }
        TavDivider { Layout.fillWidth: true }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            TavText {
                objectName: "fileChooserEmpty"
                anchors.centerIn: parent
                width: parent.width - 48
                visible: dialog.chooser.emptyText !== ""
                text: dialog.chooser.emptyText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: AppTheme.textSecondary
                font.pixelSize: 15
            }
            ListView {
                id: files
                objectName: "fileChooserList"
                anchors.fill: parent
                clip: true
                focus: true
                model: dialog.chooser
                keyNavigationEnabled: true
                highlightMoveDuration: 0
                highlightResizeDuration: 0
                highlight: Rectangle { color: AppTheme.paleBlue }
                ScrollBar.vertical: ScrollBar {}
                Keys.onPressed: event => {
                    if (event.key === Qt.Key_Space) {
                        dialog.chooser.toggle(files.currentIndex)
                        event.accepted = true
                    } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                        dialog.chooser.activate(files.currentIndex)
                        event.accepted = true
                    } else if (event.key === Qt.Key_Backspace) {
                        dialog.chooser.goUp()
                        event.accepted = true
                    } else if (event.key === Qt.Key_A && (event.modifiers & Qt.ControlModifier)) {
                        dialog.chooser.selectAll()
                        event.accepted = true
                    }
                }
                // A new folder starts at its first row.
                Connections {
                    target: dialog.chooser
                    function onFolderChanged() { files.currentIndex = 0; files.positionViewAtBeginning() }
                }
                delegate: Loader {
                    id: row
                    required property int index
                    required property string name
                    required property bool folder
                    required property bool checked
                    required property string detail
                    width: ListView.view.width
                    sourceComponent: folder ? folderRow : fileRow

                    Component {
                        id: folderRow
                        ItemDelegate {
                            objectName: "fileChooserFolderRow"
                            text: row.name
                            Accessible.name: row.name
                            focusPolicy: Qt.NoFocus
                            leftPadding: 52
                            font.capitalization: Font.MixedCase
                            onClicked: { files.currentIndex = row.index; dialog.chooser.activate(row.index) }
                            Icon { name: "folder"; color: AppTheme.secondary; anchors.left: parent.left; anchors.leftMargin: 16; anchors.verticalCenter: parent.verticalCenter }
                        }
                    }
                    Component {
                        id: fileRow
                        CheckBox {
                            id: box
                            objectName: "fileChooserFileRow"
                            text: row.name
                            Accessible.name: row.name
                            checked: row.checked
                            focusPolicy: Qt.NoFocus
                            leftPadding: 10
                            rightPadding: 16 + size.implicitWidth
                            Material.accent: AppTheme.primary
                            // The model owns the ticks: report, then show the model's state again.
                            onToggled: {
                                checked = Qt.binding(() => row.checked)
                                files.currentIndex = row.index
                                dialog.chooser.toggle(row.index)
                            }
                            TavText {
                                id: size
                                anchors.right: parent.right
                                anchors.rightMargin: 16
                                anchors.verticalCenter: parent.verticalCenter
                                text: row.detail
                                color: AppTheme.textSecondary
                                font.pixelSize: 13
                            }
                        }
                    }
                }
            }
        }
        TavDivider { Layout.fillWidth: true }
        TavText {
            objectName: "fileChooserSelection"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.topMargin: 8
            text: dialog.chooser.selectionText
            color: AppTheme.textSecondary
            font.pixelSize: 13
        }
    }

    footer: RowLayout {
        spacing: 8
        TavTextButton {
            objectName: "fileChooserSelectAll"
            Layout.leftMargin: 12
            Layout.bottomMargin: 8
            text: "Tout sélectionner"
            enabled: dialog.chooser.hasFiles
            focusPolicy: Qt.NoFocus
            onClicked: dialog.chooser.selectAll()
        }
        Item { Layout.fillWidth: true }
        TavTextButton {
            objectName: "fileChooserCancel"
            Layout.bottomMargin: 8
            text: "Annuler"
            focusPolicy: Qt.NoFocus
            onClicked: dialog.close()
        }
        TavFilledButton {
            objectName: "fileChooserAccept"
            Layout.rightMargin: 12
            Layout.bottomMargin: 8
            text: dialog.chooser.acceptText
            enabled: dialog.chooser.selectedCount > 0
            focusPolicy: Qt.NoFocus
            onClicked: { dialog.chooser.accept(); dialog.close() }
        }
    }
}
