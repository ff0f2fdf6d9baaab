import QtQuick
import QtQuick.Controls
import Tavrin

// "Jours fériés et vacances": the period form, the recorded periods and the vacation classes with their sheet.
// Every rule lives in SecretaireJoursFeriesVacancesScreenState; this view lays out and binds.
Page {
    id: page
    objectName: "joursFeriesVacancesScreen"
    background: Rectangle { color: AppTheme.background }

    SecretaireJoursFeriesVacancesScreenState {
        id: screen
        view: page
    }

    header: TavAppBar {
        title: "Jours fériés et vacances"
        implyBackButton: true
    }

    component DateFields: Row {
        id: fields
        property string sectionName
        property alias dayText: dayField.text
        property alias monthText: monthField.text
        property alias yearText: yearField.text
        signal dayEdited(string text)
        signal monthEdited(string text)
        signal yearEdited(string text)
        spacing: 8
        TavTextField {
            id: dayField
            objectName: fields.objectName + "Day"
            width: 72
            hint: "JJ"
            maximumLength: 2
            horizontalAlignment: TextInput.AlignHCenter
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            Accessible.name: fields.sectionName + " JJ"
            onTextEdited: fields.dayEdited(text)
        }
        TavTextField {
            id: monthField
            objectName: fields.objectName + "Month"
            width: 72
            hint: "MM"
            maximumLength: 2
            horizontalAlignment: TextInput.AlignHCenter
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            Accessible.name: fields.sectionName + " MM"
            onTextEdited: fields.monthEdited(text)
        }
        TavTextField {
            id: yearField
            objectName: fields.objectName + "Year"
            width: 104
            hint: "AAAA"
            maximumLength: 4
            horizontalAlignment: TextInput.AlignHCenter
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            Accessible.name: fields.sectionName + " AAAA"
            onTextEdited: fields.yearEdited(text)
        }
    }

    BusyIndicator {
        objectName: "periodsLoading"
        anchors.centerIn: parent
        visible: screen.periodsLoading
        running: visible
    }

    Flickable {
        id: body
        objectName: "holidayBody"
        anchors.fill: parent
        visible: !screen.periodsLoading
        contentHeight: column.height + 32
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            x: (body.width - width) / 2
            y: 16
            width: Math.min(body.width - 32, 760)
            spacing: 16

            TavCard {
                width: parent.width
                height: form.height + 32
                Column {
                    id: form
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 12
                    TavText {
                        text: "Nouvelle période"
                        font.pixelSize: 18
                        font.bold: true
                        color: AppTheme.primary
                    }
                    TavTextField {
                        objectName: "periodLabel"
                        width: parent.width
                        label: "Libellé"
                        hint: "Ex: Fête de l'indépendance, Vacances de Noël..."
                        text: screen.periodLabel
                        onTextEdited: screen.periodLabel = text
                    }
                    TavText { text: "Date de début"; font.pixelSize: 14; font.weight: Font.DemiBold; color: AppTheme.textPrimary }
                    DateFields {
                        objectName: "start"
                        sectionName: "Date de début"
                        dayText: screen.startDay
                        monthText: screen.startMonth
                        yearText: screen.startYear
                        onDayEdited: t => screen.startDay = t
                        onMonthEdited: t => screen.startMonth = t
                        onYearEdited: t => screen.startYear = t
                    }
                    Row {
                        width: parent.width
                        spacing: 12
                        TavText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Date de fin"
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                            color: AppTheme.textPrimary
                        }
                        TavTextButton {
                            objectName: "sameDayButton"
                            text: "Même jour"
                            onClicked: screen.setSingleDay()
                        }
                    }
                    DateFields {
                        objectName: "end"
                        sectionName: "Date de fin"
                        dayText: screen.endDay
                        monthText: screen.endMonth
                        yearText: screen.endYear
                        onDayEdited: t => screen.endDay = t
                        onMonthEdited: t => screen.endMonth = t
                        onYearEdited: t => screen.endYear = t
                    }
                    TavFilledButton {
                        objectName: "validateButton"
                        width: parent.width
                        text: "Valider"
                        onClicked: screen.savePeriod()
                    }
                }
            }

            TavText {
                text: "Périodes enregistrées"
                font.pixelSize: 17
                font.bold: true
                color: AppTheme.textPrimary
            }
            ListView {
                id: periodList
                objectName: "periodList"
                width: parent.width
                height: contentHeight
                interactive: false
                spacing: 8
                model: screen.periods
                delegate: TavCard {
                    id: period
                    required property int index
                    required property string label
                    required property string dateLine
                    width: ListView.view.width
                    height: 72
                    Row {
                        anchors.fill: parent
                        anchors.leftMargin: 16
                        anchors.rightMargin: 8
                        spacing: 12
                        Rectangle {
                            width: 40
                            height: 40
                            radius: 20
                            color: AppTheme.paleBlue
                            anchors.verticalCenter: parent.verticalCenter
                            Icon { anchors.centerIn: parent; name: "event_busy"; color: AppTheme.primary }
                        }
                        Column {
                            width: parent.width - 40 - bin.width - 24
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 2
                            PlainLabel {
                                objectName: "periodName"
                                width: parent.width
                                text: period.label
                                elide: Text.ElideRight
                                font.bold: true
                                font.pixelSize: 15
                            }
                            PlainLabel {
                                objectName: "periodDates"
                                width: parent.width
                                visible: text.length > 0
                                text: period.dateLine
                                color: AppTheme.textSecondary
                                font.pixelSize: 13
                            }
                        }
                        ToolButton {
                            id: bin
                            objectName: "deletePeriodButton"
                            anchors.verticalCenter: parent.verticalCenter
                            Accessible.name: "Supprimer " + period.label
                            contentItem: Icon { name: "delete"; color: AppTheme.errorDark }
                            onClicked: screen.deletePeriod(period.index)
                        }
                    }
                }
            }

            Rectangle { width: parent.width; height: 1; color: AppTheme.border }

            Row {
                width: parent.width
                Column {
                    width: parent.width - addButton.width
                    spacing: 2
                    TavText {
                        text: "Cours pendant les vacances"
                        font.pixelSize: 17
                        font.bold: true
                        color: AppTheme.textPrimary
                    }
                    TavText {
                        text: "Séances de rattrapage programmées"
                        font.pixelSize: 13
                        color: AppTheme.textSecondary
                    }
                }
                TavFilledButton {
                    id: addButton
                    objectName: "addVacationButton"
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Ajouter"
                    onClicked: screen.showAddVacationSessionDialog()
                }
            }

            BusyIndicator {
                objectName: "vacationsLoading"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: screen.vacationsLoading
                running: visible
            }
            EmptyState {
                objectName: "vacationsEmpty"
                width: parent.width
                height: 200
                visible: !screen.vacationsLoading && sessionList.count === 0
                icon: "school"
                message: "Aucun cours de vacances enregistré."
            }
            ListView {
                id: sessionList
                objectName: "vacationList"
                width: parent.width
                height: contentHeight
                visible: !screen.vacationsLoading && count > 0
                interactive: false
                model: screen.vacationSessions
                delegate: Column {
                    id: entry
                    required property int index
                    required property string className
                    required property int groupCount
                    required property string dateText
                    required property string label
                    required property string holidayLabel
                    required property bool firstOfGroup
                    width: ListView.view.width
                    spacing: 8
                    topPadding: firstOfGroup && index > 0 ? 12 : 0
                    bottomPadding: 8

                    Row {
                        objectName: "groupHeader"
                        visible: entry.firstOfGroup
                        width: parent.width
                        spacing: 8
                        PlainLabel {
                            id: groupName
                            objectName: "groupName"
                            anchors.verticalCenter: parent.verticalCenter
                            text: entry.className
                            font.bold: true
                            font.pixelSize: 15
                            color: AppTheme.primary
                        }
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - groupName.width - badge.width - 16
                            height: 1
                            color: AppTheme.border
                        }
                        Rectangle {
                            id: badge
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.max(24, badgeText.implicitWidth + 12)
                            height: 22
                            radius: 11
                            color: AppTheme.primary
                            TavText {
                                id: badgeText
                                objectName: "groupCount"
                                anchors.centerIn: parent
                                text: entry.groupCount
                                color: "white"
                                font.pixelSize: 12
                                font.bold: true
                            }
                        }
                    }

                    SwipeDeleteRow {
                        id: swipe
                        objectName: "vacationRow"
                        width: parent.width
                        height: 76
                        onSwiped: screen.deleteVacationSession(entry.index)
                        Connections {
                            target: screen
                            function onSwipeSettled() { swipe.reset() }
                        }
                        TavCard {
                            width: swipe.width
                            height: swipe.height
                            Column {
                                x: 16
                                width: parent.width - 32
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 6
                                Item {
                                    width: parent.width
                                    height: 28
                                    Row {
                                        anchors.verticalCenter: parent.verticalCenter
                                        spacing: 6
                                        Icon { name: "calendar_today"; size: 18; color: AppTheme.primary; anchors.verticalCenter: parent.verticalCenter }
                                        PlainLabel {
                                            objectName: "sessionDate"
                                            anchors.verticalCenter: parent.verticalCenter
                                            text: entry.dateText
                                            font.weight: Font.DemiBold
                                        }
                                    }
                                    Rectangle {
                                        objectName: "holidayChip"
                                        readonly property bool inHoliday: entry.holidayLabel.length > 0
                                        anchors.right: parent.right
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: chipRow.implicitWidth + 16
                                        height: 24
                                        radius: 12
                                        color: inHoliday ? AppTheme.paleBlue : "#FEE2E2"
                                        Row {
                                            id: chipRow
                                            anchors.centerIn: parent
                                            spacing: 4
                                            Icon {
                                                visible: !parent.parent.inHoliday
                                                name: "warning"
                                                size: 14
                                                color: AppTheme.errorDark
                                                anchors.verticalCenter: parent.verticalCenter
                                            }
                                            PlainLabel {
                                                objectName: "holidayChipText"
                                                anchors.verticalCenter: parent.verticalCenter
                                                text: parent.parent.inHoliday ? entry.holidayLabel : "Hors vacances"
                                                font.pixelSize: 12
                                                color: parent.parent.inHoliday ? AppTheme.primary : AppTheme.errorDark
                                            }
                                        }
                                    }
                                }
                                PlainLabel {
                                    objectName: "sessionLabel"
                                    width: parent.width
                                    text: entry.label
                                    elide: Text.ElideRight
                                    color: AppTheme.textSecondary
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    TavBottomSheet {
        id: sheet
        objectName: "vacationSheet"
        onClosed: screen.sheetClosed()
        Connections {
            target: screen
            function onSheetOpenChanged() {
                if (screen.sheetOpen) sheet.open()
                else sheet.close()
            }
        }
        Column {
            x: 20
            width: sheet.width - 40
            spacing: 14
            bottomPadding: 12
            TavText {
                text: "Nouveau cours de vacances"
                font.pixelSize: 18
                font.bold: true
                color: AppTheme.textPrimary
            }
            TavText { text: "Classe"; font.pixelSize: 13; color: AppTheme.fieldLabel }
            ComboBox {
                id: classBox
                objectName: "classBox"
                width: parent.width
                model: screen.classes
                textRole: "name"
                currentIndex: screen.chosenClassIndex
                displayText: currentIndex < 0 ? "" : currentText
                Accessible.name: "Classe"
                onActivated: index => screen.chosenClassIndex = index
            }
            TavText { text: "Date"; font.pixelSize: 13; color: AppTheme.fieldLabel }
            ItemDelegate {
                objectName: "dateField"
                width: parent.width
                height: 52
                text: screen.chosenDayText
                Accessible.name: "Date"
                background: Rectangle {
                    radius: AppTheme.fieldRadius
                    color: AppTheme.fieldFill
                    border.color: AppTheme.fieldBorder
                }
                contentItem: Row {
                    spacing: 8
                    Icon { name: "calendar_today"; size: 20; color: AppTheme.primary; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: screen.chosenDayText
                        color: screen.hasChosenDay ? AppTheme.textPrimary : AppTheme.fieldHint
                        font.pixelSize: AppTheme.fieldTextSize
                    }
                }
                onClicked: screen.pickDay()
            }
            TavTextField {
                objectName: "vacationLabel"
                width: parent.width
                label: "Intitulé / Libellé"
                hint: "Ex: Cours de rattrapage Chimie"
                text: screen.vacationLabel
                onTextEdited: screen.vacationLabel = text
            }
            TavFilledButton {
                objectName: "saveVacationButton"
                width: parent.width
                text: "Enregistrer"
                onClicked: screen.addVacationSession()
            }
        }
    }

    TavDatePicker { objectName: "vacationDatePicker"; question: screen.datePicker }
    TavConfirmDialog { objectName: "deleteConfirm"; question: screen.confirmQuestion }
    DisciplineNoticeDialog {
        id: dateInvalidDialog
        question: screen.dateInvalidQuestion
        Connections {
            target: dateInvalidDialog.question
            function onAsked() { dateInvalidDialog.answered = false; dateInvalidDialog.open() }
        }
    }
}
