import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavrin

// The students of one class: a sheet as tall as its content, at most 80 % of the window. Made by the
// timetable's view for one lesson card; it loads when it opens and goes away once closed.
TavBottomSheet {
    id: sheet
    objectName: "classStudentsSheet"
    required property string classId
    required property string className
    required property var subjectName
    readonly property alias model: sheetState
    sizing: "content"
    maxFraction: 0.8

    ClassStudentsBottomSheetState {
        id: sheetState
        view: sheet
        classId: sheet.classId
        className: sheet.className
        subjectName: sheet.subjectName
    }

    Component.onCompleted: open()
    onClosed: destroy()

    ColumnLayout {
        id: body
        width: parent.width
        // The list takes what the header leaves of the cap, and no more than its cards need.
        readonly property real listRoom: Math.max(120, sheet.maxFraction * sheet.windowHeight - 24 - sheet.bottomPadding
                                                  - header.implicitHeight - 1 - 40)
        spacing: 0

        RowLayout {
            id: header
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 8
            Layout.bottomMargin: 8
            spacing: 8
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                PlainLabel {
                    objectName: "studentsSheetTitle"
                    Layout.fillWidth: true
                    text: sheetState.className
                    font.pixelSize: 18
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                }
                PlainLabel {
                    objectName: "studentsSheetSubject"
                    Layout.fillWidth: true
                    visible: sheetState.subjectLine.length > 0
                    text: sheetState.subjectLine
                    color: AppTheme.primary
                    elide: Text.ElideRight
                }
            }
            ToolButton {
                objectName: "studentsSheetClose"
                Accessible.name: "Fermer"
                contentItem: Icon { name: "close"; color: AppTheme.textSecondary }
                onClicked: sheet.close()
            }
        }
        TavDivider { Layout.fillWidth: true }

        BusyIndicator {
            objectName: "studentsProgress"
            Layout.alignment: Qt.AlignHCenter
            Layout.margins: 24
            visible: sheetState.loading
            running: visible
            Material.accent: AppTheme.primary
        }

        ColumnLayout {
            objectName: "studentsEmpty"
            visible: sheetState.showEmpty || sheetState.failureText.length > 0
            Layout.fillWidth: true
            Layout.margins: 24
            spacing: 8
            Icon {
                Layout.alignment: Qt.AlignHCenter
                name: "people"
                size: 48
                color: AppTheme.textSecondary
            }
            Label {
                objectName: "studentsEmptyText"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: sheetState.failureText.length > 0 ? sheetState.failureText : "Aucun élève dans cette classe"
                textFormat: Text.PlainText
                color: AppTheme.textSecondary
            }
        }

        Label {
            objectName: "studentsCount"
            visible: !sheetState.loading && sheetState.students.count > 0
            Layout.leftMargin: 16
            Layout.topMargin: 12
            Layout.bottomMargin: 4
            text: sheetState.countText
            textFormat: Text.PlainText
            font.weight: Font.Bold
            color: AppTheme.textSecondary
        }
        NumberedStudentList {
            objectName: "classStudentList"
            visible: !sheetState.loading && sheetState.students.count > 0
            Layout.fillWidth: true
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            Layout.preferredHeight: visible ? Math.min(contentHeight, body.listRoom) : 0
            students: sheetState.students
            cardColor: "white"
            accentColor: AppTheme.primary
            itemHorizontalPadding: 16
            itemVerticalPadding: 8
        }
    }
}
