import QtQuick
import QtQuick.Controls
import Tavrin

// "Convoquer un parent": step 1 the classes, step 2 the students of the chosen class; the guard's banner above.
// Every rule lives in SecretaireConvoquerParentScreenState; this view lays out and binds.
Page {
    id: page
    objectName: "convoquerParentScreen"
    background: Rectangle { color: AppTheme.background }

    SecretaireConvoquerParentScreenState {
        id: screen
        view: page
    }

    header: TavAppBar {
        objectName: "convocationBar"
        title: screen.title
        implyBackButton: true
        leading: screen.step === 2 ? stepBack : null
    }
    ToolButton {
        id: stepBack
        objectName: "stepBackButton"
        visible: screen.step === 2
        y: parent ? (parent.height - height) / 2 : 0
        Accessible.name: "Retour"
        contentItem: Icon { name: "arrow_back"; color: AppTheme.appBarForeground }
        onClicked: screen.backToClasses()
    }

    RefusalBanner {
        id: banner
        objectName: "guardBanner"
        width: parent.width
        visible: screen.showSundayBanner || screen.showRefusalBanner
        height: visible ? implicitHeight : 0
        text: screen.showSundayBanner ? screen.sundayBannerText : screen.refusalBannerText
    }

    Item {
        id: body
        anchors.top: banner.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        BusyIndicator {
            objectName: "convocationLoading"
            anchors.centerIn: parent
            visible: screen.loading
            running: visible
        }

        ListView {
            id: classList
            objectName: "classList"
            anchors.fill: parent
            visible: !screen.loading && screen.step === 1
            clip: true
            topMargin: 12
            bottomMargin: 12
            spacing: 8
            model: screen.classes
            delegate: Item {
                id: entry
                required property int index
                required property string name
                width: ListView.view.width
                height: 60
                TavCard {
                    width: Math.min(entry.width - 32, 720)
                    height: parent.height
                    x: (entry.width - width) / 2
                    ItemDelegate {
                        objectName: "classCard"
                        anchors.fill: parent
                        text: entry.name
                        Accessible.name: entry.name
                        background: Rectangle { color: parent.hovered ? "#0D1E3A8A" : "transparent"; radius: AppTheme.cardRadius }
                        contentItem: Item {
                            PlainLabel {
                                anchors.left: parent.left
                                anchors.leftMargin: 4
                                anchors.right: chevron.left
                                anchors.verticalCenter: parent.verticalCenter
                                text: entry.name
                                elide: Text.ElideRight
                                font.bold: true
                                font.pixelSize: 16
                            }
                            Icon {
                                id: chevron
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                name: "chevron_right"
                                color: AppTheme.textSecondary
                            }
                        }
                        onClicked: screen.chooseClass(entry.index)
                    }
                }
            }
            TavText {
                objectName: "noClass"
                anchors.centerIn: parent
                visible: classList.count === 0
                text: "Aucune classe trouvée"
                color: AppTheme.textSecondary
                font.pixelSize: 15
            }
        }

        NumberedStudentList {
            objectName: "convocationStudents"
            anchors.fill: parent
            anchors.topMargin: 8
            visible: !screen.loading && screen.step === 2
            students: screen.students
            tappable: true
            cardColor: "white"
            accentColor: AppTheme.primary
            onTapped: position => screen.chooseStudent(position)
        }
    }

    TavConfirmDialog { objectName: "convocationConfirm"; question: screen.confirmQuestion }
    DisciplineNoticeDialog {
        id: duplicateDialog
        question: screen.duplicateQuestion
        Connections {
            target: duplicateDialog.question
            function onAsked() { duplicateDialog.answered = false; duplicateDialog.open() }
        }
    }
}
