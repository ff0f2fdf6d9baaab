import QtQuick
import QtQuick.Controls
import Tavrin

// A dialog that only informs: the request of its Question gives "title", "text" and "buttonText"
// (default "Compris"); its one button, or any other way of closing, ends the question.
Dialog {
    id: dialog
    property Question question: null
    readonly property var request: question ? question.request : ({})
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 400, 420)
    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    title: request.title !== undefined ? String(request.title) : ""

    Connections {
        target: dialog.question
        function onAsked() { dialog.open() }
    }
    onClosed: if (question) question.dismiss()
    Component.onDestruction: { const asked = dialog.question; if (asked) asked.dismiss() }

    contentItem: PlainLabel {
        objectName: "infoDialogText"
        text: dialog.request.text !== undefined ? String(dialog.request.text) : ""
        wrapMode: Text.WordWrap
        color: AppTheme.textSecondary
    }
    footer: Row {
        layoutDirection: Qt.RightToLeft
        padding: 8
        TavTextButton {
            objectName: "infoDialogButton"
            text: dialog.request.buttonText !== undefined ? String(dialog.request.buttonText) : "Compris"
            onClicked: dialog.close()
        }
    }
}
