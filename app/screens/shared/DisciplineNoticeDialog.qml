import QtQuick
import QtQuick.Controls
import Tavrin

// A one-button dialog that a Question waits on: "Déjà enregistrés" over the discipline sheet, and the result
// dialogs "Action déjà appliquée" and "Résultat" over the screen that opened it. The request gives "title",
// "text", "buttonText", "icon", "iconColor" and "closeOnOutside" (false: only the button closes it).
// However it closes, the question is answered; `disposeOnClose` destroys a dialog created for one answer.
Dialog {
    id: dialog
    property Question question: null
    property bool disposeOnClose: false
    readonly property var request: question ? question.request : ({})
    readonly property bool closeOnOutside: request.closeOnOutside === undefined || request.closeOnOutside === true
    property bool answered: false
    objectName: request.kind !== undefined ? String(request.kind) + "Dialog" : "noticeDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 400, 440)
    modal: true
    closePolicy: closeOnOutside ? (Popup.CloseOnEscape | Popup.CloseOnPressOutside) : Popup.NoAutoClose

    function finish() {
        if (answered) return
        answered = true
        if (question) question.answer(true)
    }
    onClosed: {
        finish()
        if (disposeOnClose) dialog.destroy()
    }
    Component.onDestruction: finish()

    header: Row {
        padding: 20
        bottomPadding: 0
        spacing: 8
        Icon {
            visible: dialog.request.icon !== undefined
            name: dialog.request.icon !== undefined ? String(dialog.request.icon) : ""
            color: dialog.request.iconColor !== undefined ? String(dialog.request.iconColor) : AppTheme.primary
            size: 24
            anchors.verticalCenter: parent.verticalCenter
        }
        PlainLabel {
            objectName: "dialogTitle"
            text: dialog.request.title !== undefined ? String(dialog.request.title) : ""
            font.pixelSize: 18
            font.bold: true
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    contentItem: PlainLabel {
        objectName: "dialogText"
        text: dialog.request.text !== undefined ? String(dialog.request.text) : ""
        wrapMode: Text.WordWrap
        color: AppTheme.textSecondary
    }
    footer: Row {
        layoutDirection: Qt.RightToLeft
        padding: 8
        TavTextButton {
            objectName: "dialogButton"
            text: dialog.request.buttonText !== undefined ? String(dialog.request.buttonText) : "OK"
            onClicked: dialog.close()
        }
    }
}
