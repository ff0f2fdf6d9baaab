import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavrin

// The teacher's "Classe" tab: the offline band, then the week's lessons under their day's heading, Monday to
// Saturday (a day without lessons takes no room). A card opens its class's students.
// Every rule lives in ClasseScreenState; this view only lays out and binds.
Page {
    id: page
    objectName: "professeurClasseScreen"
    background: Rectangle { color: AppTheme.background }
    header: TavAppBar {
        title: "Mes classes"
        implyBackButton: false
    }

    ClasseScreenState {
        id: screen
        view: page
    }

    Component { id: studentsSheet; ProfesseurClassStudentsSheet {} }
    Connections {
        target: screen
        function onClassSheetRequested(classId, className, subjectName) {
            studentsSheet.createObject(page, { classId: classId, className: className, subjectName: subjectName })
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        OfflineBanner {
            objectName: "offlineBanner"
            visible: screen.offline
            lastUpdateText: screen.lastUpdateText
            Layout.fillWidth: true
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "weekProgress"
                anchors.centerIn: parent
                running: screen.loading
                visible: running
                Material.accent: AppTheme.primary
            }

            ListView {
                id: week
                objectName: "weekList"
                anchors.fill: parent
                visible: !screen.loading && screen.hasAnyClasses
                clip: true
                topMargin: 8
                bottomMargin: 16
                model: screen.lessons
                section.property: "dayName"
                section.delegate: Item {
                    id: heading
                    required property string section
                    width: ListView.view.width
                    height: dayLabel.implicitHeight + 24
                    Label {
                        id: dayLabel
                        objectName: "dayHeading"
                        width: Math.min(heading.width - 2 * AppTheme.cardMarginH, 720)
                        x: (heading.width - width) / 2
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: 4
                        text: heading.section
                        textFormat: Text.PlainText
                        font.pixelSize: 17
                        font.weight: Font.Bold
                        color: AppTheme.textPrimary
                    }
                }
                delegate: Item {
                    id: entry
                    required property int index
                    required property string className
                    required property string subjectText
                    width: ListView.view.width
                    height: 72 + 2 * AppTheme.cardMarginV / 2

                    TavCard {
                        width: Math.min(entry.width - 2 * AppTheme.cardMarginH, 720)
                        height: 72
                        x: (entry.width - width) / 2
                        y: AppTheme.cardMarginV / 2
                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: 16
                            anchors.rightMargin: 12
                            spacing: 16
                            Icon { name: "class"; color: AppTheme.primary }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                PlainLabel {
                                    objectName: "weekLessonClassName"
                                    Layout.fillWidth: true
                                    text: entry.className
                                    elide: Text.ElideRight
                                    font.pixelSize: 16
                                    font.weight: Font.Bold
                                }
                                PlainLabel {
                                    objectName: "weekLessonSubject"
                                    Layout.fillWidth: true
                                    text: entry.subjectText
                                    elide: Text.ElideRight
                                    color: AppTheme.textSecondary
                                }
                            }
                            Icon { name: "chevron_right"; color: AppTheme.textSecondary }
                        }
                        MouseArea {
                            objectName: "lessonCard"
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            Accessible.role: Accessible.Button
                            Accessible.name: entry.className + ", " + entry.subjectText
                            Accessible.onPressAction: screen.openClass(entry.index)
                            onClicked: screen.openClass(entry.index)
                        }
                    }
                }
                ScrollBar.vertical: ScrollBar {}
            }

            Column {
                objectName: "weekEmpty"
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 420)
                visible: !screen.loading && !screen.hasAnyClasses
                spacing: 12
                Icon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: screen.emptyIcon
                    size: 64
                    color: AppTheme.textSecondary
                }
                Label {
                    objectName: "weekEmptyMessage"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: screen.emptyMessage
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: AppTheme.textSecondary
                }
                Label {
                    objectName: "weekEmptySubtitle"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: screen.emptySubtitle
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: AppTheme.textSecondary
                }
            }
        }
    }
}
