import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tavrin

// "Suspensions : <class>", pushed over the shell: each student's status and the button that blocks or
// rehabilitates after a confirmation. Every rule lives in StudentsBlockListScreenState.
Page {
    id: page
    objectName: "studentsBlockListScreen"
    property alias classId: screen.classId
    property alias className: screen.className
    background: Rectangle { color: AppTheme.background }

    StudentsBlockListScreenState {
        id: screen
        view: page
    }

    header: TavAppBar {
        title: screen.title
        implyBackButton: true
    }

    ListView {
        id: list
        objectName: "statusList"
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
            required property int number
            required property string name
            required property string matriculeLine
            required property bool blocked
            required property string buttonText
            readonly property color stateColour: blocked ? "#991B1B" : AppTheme.primary
            width: ListView.view.width
            height: 76 + 2 * AppTheme.cardMarginV
            TavCard {
                width: Math.min(entry.width - 2 * AppTheme.cardMarginH, 720)
                height: 76
                x: (entry.width - width) / 2
                y: AppTheme.cardMarginV
                borderColor: entry.blocked ? "#991B1B" : AppTheme.cardBorder
                borderWidth: entry.blocked ? 1.5 : 1
                Row {
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 12
                    spacing: 12
                    Rectangle {
                        width: 36
                        height: 36
                        radius: 18
                        color: entry.stateColour
                        anchors.verticalCenter: parent.verticalCenter
                        TavText {
                            anchors.centerIn: parent
                            text: entry.number
                            color: "white"
                            font.weight: Font.Bold
                        }
                    }
                    Column {
                        width: parent.width - 36 - toggle.width - 24
                        anchors.verticalCenter: parent.verticalCenter
                        PlainLabel {
                            objectName: "statusName"
                            width: parent.width
                            text: entry.name
                            elide: Text.ElideRight
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                            font.strikeout: entry.blocked
                            color: entry.blocked ? AppTheme.textSecondary : AppTheme.textPrimary
                        }
                        PlainLabel {
                            width: parent.width
                            text: entry.matriculeLine
                            elide: Text.ElideRight
                            font.pixelSize: 13
                            color: AppTheme.textSecondary
                        }
                    }
                    Button {
                        id: toggle
                        objectName: "toggleButton"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 120
                        enabled: !screen.isToggling
                        text: entry.buttonText
                        Accessible.name: entry.buttonText + " " + entry.name
                        contentItem: Item {
                            implicitHeight: 20
                            Text {
                                anchors.centerIn: parent
                                visible: !screen.isToggling
                                text: toggle.text
                                color: "white"
                                font.pixelSize: 14
                                font.weight: Font.DemiBold
                            }
                            BusyIndicator {
                                anchors.centerIn: parent
                                width: 20
                                height: 20
                                visible: screen.isToggling
                                running: visible
                                Material.accent: "white"
                            }
                        }
                        background: Rectangle {
                            implicitHeight: 40
                            radius: AppTheme.buttonRadius
                            color: entry.blocked ? "#065F46" : "#991B1B"
                            opacity: toggle.enabled ? 1 : 0.6
                        }
                        onClicked: screen.pressRow(entry.index)
                    }
                }
            }
        }
        EmptyState {
            objectName: "statusEmpty"
            anchors.fill: parent
            visible: list.count === 0
            icon: "group_off"
            message: "Aucun élève trouvé"
            subtitle: "Cette classe ne contient aucun élève."
        }
    }
    PullToRefresh {
        objectName: "statusRefresh"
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

    TavConfirmDialog { objectName: "toggleConfirm"; question: screen.confirmQuestion }
}
