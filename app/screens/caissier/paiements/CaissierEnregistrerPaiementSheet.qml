import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavrin

// The payment sheet of one student: the summary per tranche, the amount and "Enregistrer". Every rule
// lives in CaissierPaymentSheetState; this view only lays out and binds.
TavBottomSheet {
    id: sheet
    objectName: "paymentSheet"
    required property CaissierPaymentSheetState sheetState
    sizing: "content"

    Connections {
        target: sheet.sheetState
        function onCloseRequested() { sheet.close() }
    }

    TavInfoDialog { question: sheet.sheetState.refusalDialog }

    ColumnLayout {
        id: body
        width: parent.width
        spacing: 8
        Component.onCompleted: { sheet.sheetState.view = body; sheet.sheetState.start() }

        PlainLabel {
            Layout.leftMargin: 20
            text: "Résumé paiement"
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }
        PlainLabel {
            objectName: "sheetStudentName"
            Layout.leftMargin: 20
            text: sheet.sheetState.studentName
        }
        PlainLabel {
            objectName: "sheetYearLine"
            Layout.leftMargin: 20
            visible: sheet.sheetState.yearLine.length > 0
            text: sheet.sheetState.yearLine
            color: AppTheme.textSecondary
        }
        SkeletonList {
            Layout.fillWidth: true
            visible: sheet.sheetState.loading
            itemCount: 4
            itemHeight: 48
        }
        Repeater {
            model: sheet.sheetState.loading ? null : sheet.sheetState.summary
            PlainLabel {
                required property string line
                objectName: "summaryLine"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                text: line
                wrapMode: Text.WordWrap
            }
        }
        EmptyState {
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            visible: !sheet.sheetState.loading && sheet.sheetState.summary.count === 0
            message: "Aucune information de paiement"
            icon: "receipt"
            iconSize: 40
        }
        PlainLabel {
            Layout.leftMargin: 20
            Layout.topMargin: 8
            text: "Montant à enregistrer"
            font.weight: Font.DemiBold
        }
        TavTextField {
            objectName: "paymentAmountField"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            label: "Montant à enregistrer"
            hint: "Ex: 100.00"
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            validator: RegularExpressionValidator { regularExpression: /[0-9.,]*/ }
            text: sheet.sheetState.amountText
            onTextEdited: sheet.sheetState.amountText = text
            onAccepted: sheet.sheetState.recordPayment()
        }
        TavFilledButton {
            objectName: "recordPaymentButton"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.bottomMargin: 12
            text: sheet.sheetState.busy ? "" : "Enregistrer"
            Accessible.name: "Enregistrer"
            enabled: !sheet.sheetState.busy
            onClicked: sheet.sheetState.recordPayment()
            BusyIndicator {
                anchors.centerIn: parent
                width: 24
                height: 24
                running: sheet.sheetState.busy
                visible: running
                Material.accent: "white"
            }
        }
    }
}
