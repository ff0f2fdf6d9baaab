import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavrin

// The discipline sheet's view, shared by the director's and the supervisor's copies
// (DirecteurDisciplineSheet.qml, SurveillantDisciplineSheet.qml), which give it their model. It only lays out
// and binds: every rule is in DisciplineSheetState. Its height is at most 80 % of the window's.
//
// onSuccess and onError are the opener's callbacks. Once closed and idle the sheet destroys itself
// (`destroyWhenDone`), so an opener creates a new one for each opening.
TavBottomSheet {
    id: sheet
    property DisciplineSheetState sheetState: null
    property bool destroyWhenDone: true
    property bool disposing: false
    signal success()
    signal error(string message)

    objectName: "disciplineSheet"
    sizing: "fixed"
    fraction: 0.8

    function dispose() {
        if (!destroyWhenDone || disposing) return
        disposing = true
        sheet.destroy()
    }
    onClosed: {
        if (sheetState) sheetState.sheetClosed()
        if (sheetState && !sheetState.open && sheetDone) dispose()
    }
    property bool sheetDone: false

    Connections {
        target: sheet.sheetState
        function onSuccess() { sheet.success() }
        function onError(message) { sheet.error(message) }
        function onCloseRequested() { sheet.close() }
        function onFinished() {
            sheet.sheetDone = true
            if (!sheet.visible) sheet.dispose()
        }
    }
    // The result dialogs open over the opener, after the sheet closed, and stay when the sheet goes.
    Component {
        id: resultDialog
        DisciplineNoticeDialog { disposeOnClose: true }
    }
    Connections {
        target: sheet.sheetState ? sheet.sheetState.resultQuestion : null
        function onAsked() {
            const opener = sheet.sheetState.parentContext
            if (!opener) { sheet.sheetState.resultQuestion.dismiss(); return }
            const dialog = resultDialog.createObject(opener, { question: sheet.sheetState.resultQuestion })
            dialog.open()
        }
    }
    TavConfirmDialog {
        objectName: "sheetConfirmDialog"
        question: sheet.sheetState ? sheet.sheetState.confirmQuestion : null
    }
    DisciplineNoticeDialog {
        id: infoDialog
        question: sheet.sheetState ? sheet.sheetState.infoQuestion : null
        Connections {
            target: infoDialog.question
            function onAsked() { infoDialog.answered = false; infoDialog.open() }
        }
    }

    Item {
        anchors.fill: parent
        readonly property DisciplineSheetState st: sheet.sheetState

        // Title row: from step 2 on, the back arrow before the step's title.
        RowLayout {
            id: header
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.leftMargin: 8
            anchors.rightMargin: 16
            height: 48
            spacing: 4
            ToolButton {
                objectName: "sheetBackButton"
                visible: sheet.sheetState && sheet.sheetState.showBackArrow
                enabled: sheet.sheetState && !sheet.sheetState.loading
                Accessible.name: "Retour"
                contentItem: Icon { name: "arrow_back"; color: AppTheme.textPrimary }
                onClicked: sheet.sheetState.goBack()
            }
            Label {
                objectName: "sheetTitle"
                Layout.fillWidth: true
                Layout.leftMargin: sheet.sheetState && sheet.sheetState.showBackArrow ? 0 : 8
                text: sheet.sheetState ? sheet.sheetState.title : ""
                font.pixelSize: 18
                font.bold: true
                color: AppTheme.textPrimary
            }
        }

        Item {
            id: body
            anchors.top: header.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 16
            readonly property DisciplineSheetState st: sheet.sheetState
            readonly property int step: st ? st.currentStep : 1
            readonly property bool busy: st ? st.loading : false
            readonly property bool attendance: st ? st.attendanceFlow : false

            BusyIndicator {
                objectName: "sheetProgress"
                anchors.centerIn: parent
                running: body.busy
                visible: running
                Material.accent: AppTheme.primary
            }

            // Step 1, the four discipline types: one button per class.
            ListView {
                objectName: "classButtons"
                anchors.fill: parent
                visible: !body.busy && body.step === 1 && !body.attendance
                model: body.st ? body.st.classList : null
                clip: true
                spacing: 8
                delegate: OutlineListButton {
                    required property int index
                    required property string className
                    width: ListView.view.width
                    text: className
                    onClicked: body.st.chooseClass(index)
                }
            }

            // Step 1, attendance: the drop-down "Classe".
            ColumnLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                visible: !body.busy && body.step === 1 && body.attendance
                spacing: 4
                Label {
                    text: "Classe"
                    color: AppTheme.textSecondary
                }
                ComboBox {
                    objectName: "classDropDown"
                    Layout.fillWidth: true
                    Accessible.name: "Classe"
                    model: body.st ? body.st.classList : null
                    textRole: "className"
                    valueRole: "classId"
                    currentIndex: body.st ? body.st.selectedClassIndex : -1
                    displayText: currentIndex < 0 ? "" : currentText
                    onActivated: (index) => body.st.chooseClass(index)
                }
            }

            // Step 2, the four discipline types.
            ColumnLayout {
                anchors.fill: parent
                visible: !body.busy && body.step === 2 && !body.attendance
                spacing: 8
                CheckBox {
                    objectName: "selectAllStudents"
                    Accessible.name: text
                    text: "Tout sélectionner"
                    font.bold: true
                    checked: body.st ? body.st.selectAll : false
                    Material.accent: AppTheme.primary
                    onToggled: {
                        const wanted = checked
                        checked = Qt.binding(() => body.st ? body.st.selectAll : false)
                        body.st.toggleSelectAll(wanted)
                    }
                }
                NumberedStudentCheckboxList {
                    objectName: "studentChecks"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    padding: 0
                    students: body.st ? body.st.studentList : null
                    onChanged: (position, ticked) => body.st.toggleStudentAt(position)
                }
                TavFilledButton {
                    objectName: "continueButton"
                    Layout.fillWidth: true
                    text: "Continuer"
                    enabled: body.st ? body.st.canContinue : false
                    onClicked: body.st.goToNextStep()
                }
            }

            // Step 2, attendance.
            ColumnLayout {
                anchors.fill: parent
                visible: !body.busy && body.step === 2 && body.attendance
                spacing: 8
                Button {
                    id: allPresent
                    objectName: "allPresentButton"
                    Accessible.name: text
                    Layout.fillWidth: true
                    text: " Toute la classe est présente"
                    enabled: body.st ? !body.st.hasAnyAbsentStudent : false
                    flat: !enabled
                    font.capitalization: Font.MixedCase
                    contentItem: Row {
                        spacing: 6
                        Icon {
                            name: "check_circle"
                            size: 20
                            color: allPresent.enabled ? "#FFFFFF" : "#9E9E9E"
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            text: allPresent.text
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                            color: allPresent.enabled ? "#FFFFFF" : "#9E9E9E"
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    background: Rectangle {
                        implicitHeight: 48
                        radius: AppTheme.buttonRadius
                        color: allPresent.enabled ? "#065F46" : "#E0E0E0"
                    }
                    onClicked: body.st.allPresentTapped()
                }
                TavDivider { Layout.fillWidth: true }
                CheckBox {
                    objectName: "selectAllAbsent"
                    Accessible.name: text
                    visible: body.st ? body.st.attendanceList.count > 0 : false
                    text: "Tout sélectionner"
                    font.bold: true
                    checked: body.st ? body.st.allAbsentTicked : false
                    Material.accent: AppTheme.primary
                    onToggled: {
                        const wanted = checked
                        checked = Qt.binding(() => body.st ? body.st.allAbsentTicked : false)
                        body.st.setAllAbsent(wanted)
                    }
                    MouseArea {
                        // A tap on the row (beside the box) toggles every row.
                        anchors.fill: parent
                        anchors.leftMargin: parent.indicator ? parent.indicator.width + 8 : 40
                        onClicked: body.st.tapSelectAllAbsent()
                    }
                }
                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Label {
                        anchors.centerIn: parent
                        visible: body.st ? body.st.attendanceList.count === 0 : true
                        text: "Aucun élève"
                        color: AppTheme.textSecondary
                    }
                    ListView {
                        objectName: "attendanceCards"
                        anchors.fill: parent
                        model: body.st ? body.st.attendanceList : null
                        clip: true
                        spacing: 8
                        delegate: Rectangle {
                            id: card
                            required property int index
                            required property string studentName
                            required property bool ticked
                            required property bool selectable
                            width: ListView.view.width
                            height: 56
                            radius: 12
                            color: AppTheme.surface
                            border.width: card.ticked ? 2 : 1
                            border.color: card.ticked ? "#1E3A8A" : "#E0E0E0"
                            MouseArea {
                                anchors.fill: parent
                                enabled: card.selectable
                                onClicked: body.st.toggleAbsent(card.index)
                            }
                            CheckBox {
                                id: box
                                anchors.left: parent.left
                                anchors.verticalCenter: parent.verticalCenter
                                checked: card.ticked
                                enabled: card.selectable
                                Material.accent: AppTheme.primary
                                Accessible.name: card.studentName
                                onToggled: {
                                    const wanted = checked
                                    checked = Qt.binding(() => card.ticked)
                                    body.st.setAbsent(card.index, wanted)
                                }
                            }
                            PlainLabel {
                                anchors.left: box.right
                                anchors.right: number.left
                                anchors.margins: 4
                                anchors.verticalCenter: parent.verticalCenter
                                text: card.studentName
                                elide: Text.ElideRight
                            }
                            Rectangle {
                                id: number
                                anchors.right: parent.right
                                anchors.rightMargin: 12
                                anchors.verticalCenter: parent.verticalCenter
                                width: 26
                                height: 26
                                radius: 13
                                color: "#E0E0E0"
                                TavText {
                                    anchors.centerIn: parent
                                    text: card.index + 1
                                    font.pixelSize: 12
                                    color: "#616161"
                                }
                            }
                        }
                    }
                }
                Button {
                    id: confirmAbsences
                    objectName: "confirmAbsencesButton"
                    Accessible.name: text
                    Layout.fillWidth: true
                    text: body.st ? body.st.confirmAbsencesLabel : "Confirmer les absences (0)"
                    enabled: body.st ? body.st.tickedAbsentCount > 0 : false
                    contentItem: Text {
                        text: confirmAbsences.text
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: "#FFFFFF"
                        opacity: confirmAbsences.enabled ? 1 : 0.7
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle {
                        implicitHeight: 48
                        radius: AppTheme.buttonRadius
                        color: "#1E3A8A"
                        opacity: confirmAbsences.enabled ? 1 : 0.5
                    }
                    onClicked: body.st.confirmAbsencesTapped()
                }
            }

            // Step 3, the motif.
            ListView {
                objectName: "motifButtons"
                anchors.fill: parent
                visible: !body.busy && body.step === 3
                model: body.st ? body.st.motifs : []
                clip: true
                spacing: 8
                delegate: OutlineListButton {
                    required property int index
                    required property string modelData
                    width: ListView.view.width
                    text: modelData
                    onClicked: body.st.chooseMotif(index)
                }
            }

            // Step 4, the confirmation.
            Flickable {
                anchors.fill: parent
                visible: !body.busy && body.step === 4
                contentHeight: confirmation.implicitHeight
                clip: true
                ColumnLayout {
                    id: confirmation
                    width: parent.width
                    spacing: 10
                    PlainLabel { objectName: "actionLine"; text: body.st ? body.st.actionLine : "" }
                    PlainLabel { objectName: "studentsLine"; text: body.st ? body.st.studentsLine : ""; font.bold: true }
                    PlainLabel { objectName: "classLine"; text: body.st ? body.st.classLine : "" }
                    PlainLabel {
                        objectName: "motifLine"
                        visible: text.length > 0
                        text: body.st ? body.st.motifLine : ""
                    }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 6
                        Repeater {
                            model: body.st ? body.st.chipNames : []
                            TavChip {
                                required property string modelData
                                objectName: "studentChip"
                                text: modelData
                                checkable: false
                                enabled: false
                                showCheck: false
                            }
                        }
                    }
                    TavFilledButton {
                        objectName: "confirmButton"
                        Layout.fillWidth: true
                        Layout.topMargin: 8
                        text: "Confirmer"
                        onClicked: body.st.confirm()
                    }
                }
            }
        }
    }
}
