import QtQuick
import QtQuick.Controls
import Tavrin

// The students of one class, pushed over the shell: a numbered list; a tap opens the student's card.
// Every rule lives in StudentsListScreenState; this view lays out and binds.
Page {
    id: page
    objectName: "studentsListScreen"
    property alias classId: screen.classId
    property alias className: screen.className
    background: Rectangle { color: AppTheme.background }

    StudentsListScreenState {
        id: screen
        view: page
        onCardOpened: cardDialog.open()
    }

    header: TavAppBar {
        title: screen.className
        implyBackButton: true
    }

    ListView {
        id: list
        objectName: "studentList"
        anchors.fill: parent
        visible: !screen.loading
        clip: true
        topMargin: 8
        bottomMargin: 8
        flickableDirection: Flickable.VerticalFlick
        model: screen.students
        delegate: Item {
            id: entry
            required property int index
            required property string number
            required property string initials
            required property string name
            required property string matricule
            width: ListView.view.width
            height: 72 + 2 * AppTheme.cardMarginV
            TavCard {
                width: Math.min(entry.width - 2 * AppTheme.cardMarginH, 720)
                height: 72
                x: (entry.width - width) / 2
                y: AppTheme.cardMarginV
                Row {
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    spacing: 12
                    TavText {
                        text: entry.number
                        width: 28
                        color: AppTheme.textSecondary
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Rectangle {
                        width: 40
                        height: 40
                        radius: 20
                        color: AppTheme.paleBlue
                        anchors.verticalCenter: parent.verticalCenter
                        PlainLabel {
                            anchors.centerIn: parent
                            text: entry.initials
                            color: AppTheme.primary
                            font.weight: Font.Bold
                        }
                    }
                    Column {
                        width: parent.width - 28 - 40 - 24 - 36
                        anchors.verticalCenter: parent.verticalCenter
                        PlainLabel {
                            objectName: "studentName"
                            width: parent.width
                            text: entry.name
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                            color: AppTheme.textPrimary
                        }
                        PlainLabel {
                            width: parent.width
                            visible: entry.matricule !== ""
                            text: entry.matricule
                            elide: Text.ElideRight
                            font.pixelSize: 13
                            color: AppTheme.textSecondary
                        }
                    }
                    Icon { name: "chevron_right"; color: AppTheme.textSecondary; anchors.verticalCenter: parent.verticalCenter }
                }
                MouseArea {
                    objectName: "studentCard"
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    Accessible.role: Accessible.Button
                    Accessible.name: entry.name
                    Accessible.onPressAction: screen.openCard(entry.index)
                    onClicked: screen.openCard(entry.index)
                }
            }
        }
        EmptyState {
            objectName: "studentsEmpty"
            anchors.fill: parent
            visible: list.count === 0
            icon: "person_off"
            message: "Aucun élève trouvé"
            subtitle: "Cette classe ne contient aucun élève enregistré."
        }
    }
    PullToRefresh {
        objectName: "studentsRefresh"
        target: list
        refreshing: screen.loading
        onRefresh: screen.reload()
    }
    SkeletonList {
        anchors.fill: parent
        anchors.topMargin: 8
        visible: screen.loading
        itemCount: 8
    }

    StudentCardDialog {
        id: cardDialog
        card: screen.card
    }
}
