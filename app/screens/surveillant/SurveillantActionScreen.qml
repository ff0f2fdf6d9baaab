import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavrin

// The supervisor's "Action" tab: the Sunday or refusal banner, then the five discipline tiles over the
// supervisor's own classes, or the empty state. Every rule lives in SurveillantActionScreenState.
Page {
    id: page
    objectName: "surveillantActionScreen"
    background: Rectangle { color: AppTheme.background }
    header: TavAppBar {
        title: "Actions"
        implyBackButton: false
    }

    SurveillantActionScreenState {
        id: screen
        view: page
    }

    Component {
        id: disciplineSheet
        SurveillantDisciplineSheet {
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

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RefusalBanner {
            objectName: "sundayBanner"
            visible: screen.showSundayBanner
            text: screen.sundayBannerText
            Layout.fillWidth: true
            Layout.margins: 12
        }
        RefusalBanner {
            objectName: "disciplineRefusalBanner"
            visible: screen.showRefusalBanner
            text: screen.refusalBannerText
            Layout.fillWidth: true
            Layout.margins: 12
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "classesProgress"
                anchors.centerIn: parent
                running: screen.loading
                visible: running
                Material.accent: AppTheme.primary
            }

            EmptyState {
                objectName: "classesEmpty"
                anchors.fill: parent
                visible: screen.showEmptyState
                message: screen.emptyMessage
                subtitle: screen.emptySubtitle
                icon: "school"
                iconSize: 64
            }

            Flickable {
                id: scroller
                objectName: "surveillantActionContent"
                anchors.fill: parent
                visible: screen.showTiles
                clip: true
                contentWidth: width
                contentHeight: tiles.implicitHeight + 32
                ScrollBar.vertical: ScrollBar {}

                DisciplineTileGrid {
                    id: tiles
                    objectName: "surveillantTiles"
                    x: 16
                    y: 16
                    width: scroller.width - 32
                    tilesEnabled: screen.tilesEnabled
                    onTileTapped: (label) => screen.openActionSheet(label)
                }
            }
        }
    }
}
