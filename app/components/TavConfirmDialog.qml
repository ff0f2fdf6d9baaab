import QtQuick
import QtQuick.Controls
import Tavrin

// The view of a yes-or-no Question: opens when the model asks; the request gives "title", "text",
// "confirmText", "cancelText", "destructive" (red confirm text) and "confirmColor" (the confirm button
// filled with that colour, white text). Any other way of closing, or the dialog going away, answers no.
Dialog {
    id: dialog
    property Question question: null
    readonly property var request: question ? question.request : ({})
    readonly property bool filledConfirm: request.confirmColor !== undefined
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
        text: dialog.request.text !== undefined ? String(dialog.request.text) : ""
        wrapMode: Text.WordWrap
        color: AppTheme.textSecondary
    }
    footer: Row {
        layoutDirection: Qt.RightToLeft
        padding: 8
        spacing: 8
        TavTextButton {
            objectName: "confirmButton"
            text: dialog.request.confirmText !== undefined ? String(dialog.request.confirmText) : "Confirmer"
            textColor: dialog.filledConfirm ? "white" : dialog.request.destructive ? AppTheme.errorDark : AppTheme.textButton
            background: Rectangle {
                implicitWidth: 48
                implicitHeight: 40
                radius: AppTheme.buttonRadius
                color: dialog.filledConfirm ? dialog.request.confirmColor
                     : parent.hovered ? "#0D1E3A8A" : "transparent"
            }
            onClicked: { if (dialog.question) dialog.question.answer(true); dialog.close() }
        }
        TavTextButton {
            objectName: "cancelButton"
            text: dialog.request.cancelText !== undefined ? String(dialog.request.cancelText) : "Annuler"
            onClicked: { if (dialog.question) dialog.question.answer(false); dialog.close() }
        }
    }
}
