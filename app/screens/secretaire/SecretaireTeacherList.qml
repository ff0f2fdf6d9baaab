import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tavrin

// One list of teachers of the assignments screen: a card per teacher (a person icon, the name in bold, the
// homeroom classes for the homeroom list, a pencil); a tap opens the teacher's sheet.
Item {
    id: root
    required property SecretaireTeacherTabState tab
    property bool homeroom: false

    BusyIndicator {
        objectName: root.homeroom ? "homeroomProgress" : "subjectsProgress"
        anchors.centerIn: parent
        running: root.tab.loading
        visible: running
        Material.accent: AppTheme.primary
    }
    PlainLabel {
        objectName: "noTeacher"
        anchors.centerIn: parent
        visible: !root.homeroom && !root.tab.loading && root.tab.teachers.count === 0
        text: "Aucun professeur trouvé."
        color: AppTheme.textSecondary
    }
    ListView {
        id: list
        objectName: root.homeroom ? "homeroomList" : "subjectsList"
        anchors.fill: parent
        visible: !root.tab.loading
        clip: true
        topMargin: 8
        bottomMargin: 8
        model: root.tab.teachers
        delegate: Item {
            id: entry
            required property int index
            required property string fullName
            required property string homeroomLine
            width: ListView.view.width
            height: card.height + 2 * AppTheme.cardMarginV
            TavCard {
                id: card
                width: Math.min(entry.width - 2 * AppTheme.cardMarginH, 720)
                height: root.homeroom ? 76 : 64
                x: (entry.width - width) / 2
                y: AppTheme.cardMarginV
                Icon {
                    id: person
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    name: "person"
                    color: AppTheme.primary
                }
                Column {
                    anchors.left: person.right
                    anchors.leftMargin: 16
                    anchors.right: pencil.left
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    PlainLabel {
                        objectName: "teacherName"
                        width: parent.width
                        text: entry.fullName
                        font.bold: true
                        font.pixelSize: 16
                        elide: Text.ElideRight
                    }
                    PlainLabel {
                        objectName: "homeroomLine"
                        visible: root.homeroom
                        width: parent.width
                        text: entry.homeroomLine
                        color: AppTheme.textSecondary
                        elide: Text.ElideRight
                    }
                }
                Icon {
                    id: pencil
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    name: "edit"
                    color: AppTheme.textSecondary
                }
                MouseArea {
                    objectName: "teacherCard"
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    Accessible.role: Accessible.Button
                    Accessible.name: entry.fullName
                    Accessible.onPressAction: root.tab.openSheet(entry.index)
                    onClicked: root.tab.openSheet(entry.index)
                }
            }
        }
    }
}
