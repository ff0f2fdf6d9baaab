import QtQuick
import QtQuick.Controls
import Tavrin

// The view of a yes-or-no Question: opens when the model asks; the request gives "title", "text",
// "confirmText", "cancelText", "destructive" (a red confirm button) and "confirmColor" (the confirm button's
// own colour). Any other way of closing, or the
// dialog going away, answers no.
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
    Component.onDestruction: if (question) question.dismiss()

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
            textColor: dialog.request.confirmColor !== undefined ? String(dialog.request.confirmColor)
                     : dialog.request.destructive ? AppTheme.errorDark : AppTheme.textButton
            onClicked: { if (dialog.question) dialog.question.answer(true); dialog.close() }
        }
        TavTextButton {
            objectName: "cancelButton"
            text: dialog.request.cancelText !== undefined ? String(dialog.request.cancelText) : "Annuler"
            onClicked: { if (dialog.question) dialog.question.answer(false); dialog.close() }
        }
    }
}
