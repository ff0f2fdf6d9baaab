import QtQuick
import QtQuick.Controls
import Tavrin

// The date-range picker over a DateRangeQuestion: the month calendar between the question's first and last
// days; the first tap chooses the start, the next the end; "OK" answers the range, "Annuler" or any other
// way of closing answers nothing.
Dialog {
    id: picker
    property DateRangeQuestion question: null
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 32 : 380, 380)
    modal: true
    padding: 12
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    Connections {
        target: picker.question
        function onAsked() { picker.open() }
    }
    onClosed: if (question) question.dismiss()
    Component.onDestruction: if (question) question.dismiss()

    header: PlainLabel {
        objectName: "rangeText"
        padding: 16
        text: picker.question && picker.question.rangeText.length > 0 ? picker.question.rangeText : "Sélectionner une période"
        font.pixelSize: 20
        font.weight: Font.DemiBold
        color: AppTheme.primary
    }
    contentItem: Loader {
        active: picker.question !== null
        sourceComponent: TavTableCalendar {
            calendar: picker.question.calendar
        }
    }
    footer: Row {
        layoutDirection: Qt.RightToLeft
        padding: 8
        spacing: 8
        TavTextButton {
            objectName: "okButton"
            text: "OK"
            enabled: picker.question !== null && picker.question.complete
            onClicked: { picker.question.accept(); picker.close() }
        }
        TavTextButton {
            objectName: "cancelButton"
            text: "Annuler"
            onClicked: picker.close()
        }
    }
}
