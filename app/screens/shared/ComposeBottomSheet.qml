import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tavrin

// "Nouveau Message": the message composer's view, a bottom sheet as high as its content (at most 90 % of the
// window). Made by the messages screen's view for one composer model; it opens at once, closes when the model
// asks, and goes away once closed. Every rule lives in ComposeBottomSheetState; this view lays out and binds.
TavBottomSheet {
    id: sheet
    objectName: "composeSheet"
    required property ComposeBottomSheetState form
    sizing: "content"
    maxFraction: 0.9
    cornerRadius: 20
    // What the step's list may take: the sheet's limit less the header and the step's other lines.
    readonly property real listRoom: Math.max(120, windowHeight * maxFraction - 200)

    Component.onCompleted: { form.view = sheet; open() }
    onClosed: { form.dismiss(); destroy() }
    Connections {
        target: sheet.form
        function onCloseRequested() { sheet.close() }
    }

    Column {
        width: parent.width
        padding: 20
        topPadding: 0
        spacing: 16

        // The header: from step 2 on, the back arrow before the heading; step 1's heading is centred.
        Item {
            width: parent.width - 2 * parent.padding
            height: 40
            ToolButton {
                id: backArrow
                objectName: "composeBack"
                visible: sheet.form.showBackArrow
                enabled: sheet.form.canGoBack
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                Accessible.name: "Retour"
                contentItem: Icon {
                    name: "arrow_back"
                    color: backArrow.enabled ? AppTheme.textPrimary : AppTheme.fieldHint
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: sheet.form.back()
            }
            TavText {
                objectName: "composeHeading"
                anchors.verticalCenter: parent.verticalCenter
                x: sheet.form.step === 1 ? (parent.width - width) / 2 : backArrow.width + 8
                width: Math.min(implicitWidth, parent.width - backArrow.width - 8)
                text: sheet.form.heading
                elide: Text.ElideRight
                font.pixelSize: 18
                font.weight: Font.Bold
                color: AppTheme.textPrimary
            }
        }

        // While loading on steps 1 and 2: the progress indicator in place of the content.
        BusyIndicator {
            objectName: "composeProgress"
            visible: sheet.form.loading && sheet.form.step <= 2
            running: visible
            height: visible ? implicitHeight : 0
            anchors.horizontalCenter: parent.horizontalCenter
            Material.accent: AppTheme.primary
        }

        // Step 1: the title and the body, their counters, "Suivant".
        Column {
            objectName: "composeStep1"
            visible: sheet.form.step === 1 && !sheet.form.loading
            width: parent.width - 2 * parent.padding
            spacing: 6
            TavTextField {
                id: titleField
                objectName: "composeTitleField"
                width: parent.width
                label: "Titre du message"
                text: sheet.form.title
                onTextChanged: {
                    if (text === sheet.form.title) return
                    const cursor = sheet.form.editTitle(text)
                    if (cursor >= 0) { text = sheet.form.title; cursorPosition = cursor }
                }
            }
            TavText {
                objectName: "composeTitleCounter"
                anchors.right: parent.right
                text: sheet.form.titleCounter
                color: AppTheme.textSecondary
                font.pixelSize: 12
            }
            TavText {
                text: "Contenu du message"
                color: AppTheme.fieldLabel
                font.pixelSize: 13
            }
            TextArea {
                id: bodyArea
                objectName: "composeBodyField"
                width: parent.width
                height: 5 * (font.pixelSize * 1.45) + topPadding + bottomPadding
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                selectByMouse: true
                font.pixelSize: AppTheme.fieldTextSize
                color: AppTheme.textPrimary
                Accessible.name: "Contenu du message"
                leftPadding: 12
                rightPadding: 12
                topPadding: 10
                bottomPadding: 10
                text: sheet.form.body
                onTextChanged: {
                    if (text === sheet.form.body) return
                    const cursor = sheet.form.editBody(text)
                    if (cursor >= 0) { text = sheet.form.body; cursorPosition = cursor }
                }
                background: Rectangle {
                    radius: AppTheme.fieldRadius
                    color: AppTheme.fieldFill
                    border.width: bodyArea.activeFocus ? 2 : 1
                    border.color: bodyArea.activeFocus ? AppTheme.fieldFocusedBorder : AppTheme.fieldBorder
                }
            }
            TavText {
                objectName: "composeBodyCounter"
                anchors.right: parent.right
                text: sheet.form.bodyCounter
                color: AppTheme.textSecondary
                font.pixelSize: 12
            }
            TavFilledButton {
                objectName: "composeNext"
                width: parent.width
                text: "Suivant"
                onClicked: sheet.form.next()
            }
        }

        // Step 2: the three recipient choices.
        Column {
            objectName: "composeStep2"
            visible: sheet.form.step === 2 && !sheet.form.loading
            width: parent.width - 2 * parent.padding
            spacing: 12
            TargetButton {
                objectName: "targetAll"
                width: parent.width
                text: "Toute l'école"
                iconName: "school"
                onClicked: sheet.form.chooseWholeSchool()
            }
            TargetButton {
                objectName: "targetClasses"
                width: parent.width
                text: "Classes spécifiques"
                iconName: "groups"
                onClicked: sheet.form.chooseClasses()
            }
            TargetButton {
                objectName: "targetParent"
                width: parent.width
                text: "Un parent spécifique"
                iconName: "person"
                onClicked: sheet.form.chooseParent()
            }
        }

        // Steps 3 to 5 show their own loading state in place of their list.
        BusyIndicator {
            objectName: "composeListProgress"
            visible: sheet.form.loading && sheet.form.step >= 3 && sheet.form.step <= 5
            running: visible
            height: visible ? implicitHeight : 0
            anchors.horizontalCenter: parent.horizontalCenter
            Material.accent: AppTheme.primary
        }

        // Step 3: the classes with check boxes, and "Envoyer".
        Column {
            objectName: "composeStep3"
            visible: sheet.form.step === 3
            width: parent.width - 2 * parent.padding
            spacing: 12
            ListView {
                objectName: "composeClassChecks"
                visible: !sheet.form.loading
                width: parent.width
                height: visible ? Math.min(contentHeight, sheet.listRoom) : 0
                clip: true
                model: sheet.form.classes
                delegate: CheckDelegate {
                    required property int index
                    required property string label
                    required property bool ticked
                    width: ListView.view.width
                    text: label
                    checked: ticked
                    Accessible.name: label
                    onClicked: sheet.form.toggleClass(index)
                }
            }
            Button {
                id: sendButton
                objectName: "composeSend"
                width: parent.width
                text: "Envoyer"
                enabled: sheet.form.canSend
                Accessible.name: text
                font.capitalization: Font.MixedCase
                font.pixelSize: AppTheme.buttonTextSize
                font.weight: AppTheme.buttonTextWeight
                topPadding: 12
                bottomPadding: 12
                contentItem: Item {
                    implicitHeight: 24
                    Text {
                        anchors.fill: parent
                        visible: !sheet.form.loading
                        text: sendButton.text
                        font: sendButton.font
                        color: "white"
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    BusyIndicator {
                        anchors.centerIn: parent
                        visible: sheet.form.loading
                        running: visible
                        width: 22
                        height: 22
                        Material.accent: "white"
                    }
                }
                background: Rectangle {
                    radius: AppTheme.buttonRadius
                    color: sendButton.enabled || sheet.form.loading ? AppTheme.primary : "#9CA3AF"
                }
                onClicked: sheet.form.send()
            }
        }

        // Step 4: the classes to open.
        ListView {
            objectName: "composeClassRows"
            visible: sheet.form.step === 4 && !sheet.form.loading
            width: parent.width - 2 * parent.padding
            height: visible ? Math.min(contentHeight, sheet.listRoom) : 0
            clip: true
            model: sheet.form.classes
            delegate: ItemDelegate {
                id: classRow
                required property int index
                required property string name
                width: ListView.view.width
                text: name
                Accessible.name: name
                contentItem: Item {
                    implicitHeight: 28
                    PlainLabel {
                        anchors.left: parent.left
                        anchors.right: rowChevron.left
                        anchors.verticalCenter: parent.verticalCenter
                        text: classRow.name
                        elide: Text.ElideRight
                        font.pixelSize: 15
                        color: AppTheme.textPrimary
                    }
                    Icon {
                        id: rowChevron
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        name: "chevron_right"
                        color: AppTheme.textSecondary
                    }
                }
                onClicked: sheet.form.openClass(index)
            }
        }

        // Step 5: the students who have a parent, or "Aucun parent trouvé.".
        NumberedStudentList {
            objectName: "composeStudents"
            visible: sheet.form.step === 5 && !sheet.form.loading && sheet.form.students.count > 0
            width: parent.width - 2 * parent.padding
            height: visible ? Math.min(sheet.form.students.count * 72 + 8, sheet.listRoom) : 0
            students: sheet.form.students
            tappable: true
            onTapped: position => sheet.form.chooseStudent(position)
        }
        TavText {
            objectName: "composeNoParent"
            visible: sheet.form.step === 5 && !sheet.form.loading && sheet.form.students.count === 0
            width: parent.width - 2 * parent.padding
            topPadding: 24
            bottomPadding: 24
            horizontalAlignment: Text.AlignHCenter
            text: "Aucun parent trouvé."
            color: AppTheme.textSecondary
        }
    }
}
