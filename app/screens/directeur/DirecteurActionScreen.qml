import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavrin

// The director of discipline's "Action" tab: the five discipline tiles, always enabled, then the history,
// the monthly report and the supervisors' assignment. Every rule lives in DirecteurActionScreenState.
Page {
    id: page
    objectName: "directeurActionScreen"
    background: Rectangle { color: AppTheme.background }
    header: TavAppBar {
        title: "Direction - Discipline"
        implyBackButton: false
    }

    DirecteurActionScreenState {
        id: screen
        view: page
    }

    Component {
        id: disciplineSheet
        DirecteurDisciplineSheet {
            onSuccess: screen.sheetSucceeded()
            onError: (message) => screen.sheetFailed(message)
        }
    }
    Connections {
        target: screen
        function onActionSheetRequested(actionType) {
            disciplineSheet.createObject(page, {
                actionType: actionType,
                classes: screen.classRows,
                parentContext: page
            }).open()
        }
    }

    BusyIndicator {
        objectName: "classesProgress"
        anchors.centerIn: parent
        running: screen.loading
        visible: running
        Material.accent: AppTheme.primary
    }

    Flickable {
        id: scroller
        objectName: "directeurActionContent"
        anchors.fill: parent
        visible: !screen.loading
        clip: true
        contentWidth: width
        contentHeight: content.implicitHeight + 2 * content.margin
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: content
            readonly property real margin: 16
            x: margin
            y: margin
            width: scroller.width - 2 * margin
            spacing: 16

            DisciplineTileGrid {
                objectName: "directeurTiles"
                Layout.fillWidth: true
                tilesEnabled: true
                onTileTapped: (label) => screen.openActionSheet(label)
            }
            TavOutlinedButton {
                objectName: "historyButton"
                Layout.fillWidth: true
                Layout.topMargin: 8
                text: "Historique disciplinaire"
                onClicked: screen.openDisciplineHistory()
            }
            DirecteurIconButton {
                objectName: "reportButton"
                Layout.fillWidth: true
                text: "Rapport mensuel PDF"
                iconName: "picture_as_pdf"
                onClicked: screen.openMonthlyReport()
            }
            DirecteurIconButton {
                objectName: "assignmentButton"
                Layout.fillWidth: true
                text: "Attribution des classes"
                iconName: "person_add"
                onClicked: screen.openSupervisorAssignment()
            }
        }
    }
}
