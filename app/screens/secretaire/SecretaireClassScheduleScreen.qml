import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavrin

// "Emploi du temps": six day tabs in the title bar (they scroll sideways) over a strip of six day views that
// follows them; each day shows one card per class with its assignations. Opens on "Lundi". The "+" button
// opens the add sheet for the tab's day. Every rule lives in ClassScheduleScreenState; this view lays out
// and binds.
Page {
    id: page
    objectName: "classScheduleScreen"
    background: Rectangle { color: AppTheme.background }

    ClassScheduleScreenState {
        id: screen
        view: page
        currentTab: pager.currentIndex
    }

    header: TavAppBar {
        title: "Emploi du temps"
        implyBackButton: true
        bottomBar: tabs
    }

    TabBar {
        id: tabs
        objectName: "dayTabs"
        currentIndex: pager.currentIndex
        onCurrentIndexChanged: pager.currentIndex = currentIndex
        Repeater {
            model: screen.dayNames
            TabButton {
                id: tab
                required property string modelData
                objectName: "dayTab_" + modelData
                width: Math.max(implicitWidth, 112)
                Accessible.name: modelData
                contentItem: Text {
                    text: tab.modelData
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: tab.checked ? AppTheme.primary : AppTheme.textSecondary
                }
            }
        }
    }

    SwipeView {
        id: pager
        objectName: "dayPager"
        anchors.fill: parent
        visible: !screen.loading
        clip: true
        Repeater {
            model: 6
            DayView { required property int index; day: index + 1 }
        }
    }

    BusyIndicator {
        objectName: "scheduleProgress"
        anchors.centerIn: parent
        running: screen.loading
        visible: running
        Material.accent: AppTheme.primary
    }

    TavFab {
        objectName: "addScheduleButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        visible: !screen.loading
        iconName: "add"
        Accessible.name: "Nouvelle assignation"
        onClicked: screen.showAddScheduleSheet()
    }

    Component { id: addSheet; SecretaireAddScheduleSheet {} }
    Connections {
        target: screen
        function onAddSheetOpened(sheet) { addSheet.createObject(page, { form: sheet }) }
    }

    TavConfirmDialog { objectName: "deleteScheduleConfirm"; question: screen.deleteQuestion }

    // One day: its class cards, or the crossed calendar and "Aucune assignation ce jour".
    component DayView: Item {
        id: dayView
        property int day: 1
        readonly property var lines: screen.dayView(day)

        ListView {
            id: list
            objectName: "dayList_" + dayView.day
            anchors.fill: parent
            visible: count > 0
            clip: true
            topMargin: 8
            bottomMargin: 88
            model: dayView.lines
            delegate: Item {
                id: line
                required property string scheduleId
                required property string classTitle
                required property string teacherName
                required property string subjectName
                required property bool firstOfCard
                required property bool lastOfCard
                readonly property real cardWidth: Math.min(width - 2 * AppTheme.cardMarginH, 720)
                width: ListView.view.width
                height: (firstOfCard ? AppTheme.cardMarginV + title.implicitHeight + 25 : 0) + 60
                        + (lastOfCard ? 8 + AppTheme.cardMarginV : 0)

                // The card's piece behind this line: rounded at the card's top and bottom only.
                Item {
                    x: (line.width - line.cardWidth) / 2
                    y: line.firstOfCard ? AppTheme.cardMarginV : 0
                    width: line.cardWidth
                    height: line.height - y - (line.lastOfCard ? AppTheme.cardMarginV : 0)
                    clip: true
                    Rectangle {
                        y: line.firstOfCard ? 0 : -AppTheme.cardRadius
                        width: parent.width
                        height: parent.height - y + (line.lastOfCard ? 0 : AppTheme.cardRadius)
                        radius: AppTheme.cardRadius
                        color: AppTheme.cardColor
                        border.color: AppTheme.cardBorder
                    }
                    Column {
                        x: 16
                        width: parent.width - 32
                        topPadding: line.firstOfCard ? 12 : 0
                        PlainLabel {
                            id: title
                            objectName: "scheduleCardTitle"
                            visible: line.firstOfCard
                            width: parent.width
                            text: line.classTitle
                            font.pixelSize: 16
                            font.weight: Font.Bold
                            elide: Text.ElideRight
                        }
                        Item { visible: line.firstOfCard; width: 1; height: 6 }
                        TavDivider { visible: line.firstOfCard; width: parent.width }
                        Item { visible: line.firstOfCard; width: 1; height: 6 }
                        RowLayout {
                            width: parent.width
                            height: 60
                            spacing: 12
                            Icon { name: "person"; color: AppTheme.primary }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                PlainLabel {
                                    objectName: "scheduleTeacher"
                                    Layout.fillWidth: true
                                    text: line.teacherName
                                    font.weight: Font.DemiBold
                                    elide: Text.ElideRight
                                }
                                PlainLabel {
                                    objectName: "scheduleSubject"
                                    Layout.fillWidth: true
                                    text: line.subjectName
                                    color: AppTheme.textSecondary
                                    elide: Text.ElideRight
                                }
                            }
                            ToolButton {
                                objectName: "deleteScheduleButton"
                                Accessible.name: "Supprimer " + line.teacherName + ", " + line.subjectName
                                contentItem: Icon { name: "delete"; color: AppTheme.errorDark }
                                onClicked: screen.confirmDelete(line.scheduleId)
                            }
                        }
                    }
                }
            }
            ScrollBar.vertical: ScrollBar {}
        }

        Column {
            objectName: "dayEmpty_" + dayView.day
            anchors.centerIn: parent
            visible: list.count === 0
            spacing: 12
            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "event_busy"
                size: 64
                color: AppTheme.textSecondary
            }
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Aucune assignation ce jour"
                textFormat: Text.PlainText
                color: AppTheme.textSecondary
                font.pixelSize: 15
            }
        }
    }
}
