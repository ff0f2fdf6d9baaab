import QtQuick
import QtQuick.Controls
import Tavrin

// "Mes classes": the class list; for the administrative roles two tabs, "Classes" and "Blocage & Réhab.",
// over the same list (tap or swipe). Every rule lives in ClassesScreenState; this view lays out and binds.
Page {
    id: page
    objectName: "classesScreen"
    background: Rectangle { color: AppTheme.background }

    ClassesScreenState {
        id: screen
        view: page
    }

    header: TavAppBar {
        title: "Mes classes"
        implyBackButton: false
        bottomBar: screen.isAdmin ? tabs : null
    }

    TabBar {
        id: tabs
        objectName: "classesTabs"
        visible: screen.isAdmin
        currentIndex: pager.currentIndex
        onCurrentIndexChanged: pager.currentIndex = currentIndex
        LabelTab { objectName: "classesTab"; label: "Classes" }
        LabelTab { objectName: "blockingTab"; label: "Blocage & Réhab." }
    }

    component LabelTab: TabButton {
        id: tab
        property string label
        // Written as given: the style would take "&" for a shortcut mark and write capitals.
        Accessible.name: label
        contentItem: Text {
            text: tab.label
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: tab.checked ? AppTheme.primary : AppTheme.textSecondary
        }
    }
    component ClassList: Item {
        id: listRoot
        property bool blocking: false
        ListView {
            id: list
            objectName: listRoot.blocking ? "blockingClassList" : "classList"
            anchors.fill: parent
            visible: !screen.loading
            clip: true
            topMargin: 8
            bottomMargin: 8
            flickableDirection: Flickable.VerticalFlick
            boundsBehavior: Flickable.DragAndOvershootBounds
            model: screen.classes
            delegate: Item {
                id: entry
                required property int index
                required property string name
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
                        spacing: 16
                        Icon { name: "school"; color: AppTheme.primary; anchors.verticalCenter: parent.verticalCenter }
                        PlainLabel {
                            objectName: "className"
                            text: entry.name
                            width: parent.width - 80
                            elide: Text.ElideRight
                            font.pixelSize: 16
                            font.weight: Font.DemiBold
                            color: AppTheme.textPrimary
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Icon { name: "chevron_right"; color: AppTheme.textSecondary; anchors.verticalCenter: parent.verticalCenter }
                    }
                    MouseArea {
                        objectName: "classCard"
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        Accessible.role: Accessible.Button
                        Accessible.name: entry.name
                        Accessible.onPressAction: screen.openClass(entry.index, listRoot.blocking)
                        onClicked: screen.openClass(entry.index, listRoot.blocking)
                    }
                }
            }
            EmptyState {
                objectName: "classesEmpty"
                anchors.fill: parent
                visible: list.count === 0
                icon: "school"
                message: "Aucune classe trouvée"
                subtitle: "Les classes de votre établissement apparaîtront ici."
            }
        }
        PullToRefresh {
            objectName: "classesRefresh"
            target: list
            refreshing: screen.loading
            onRefresh: screen.reload()
        }
        SkeletonList {
            anchors.fill: parent
            anchors.topMargin: 8
            visible: screen.loading
            itemCount: 6
        }
    }

    SwipeView {
        id: pager
        objectName: "classesPager"
        anchors.fill: parent
        visible: screen.isAdmin
        interactive: screen.isAdmin
        clip: true
        ClassList { blocking: false }
        ClassList { blocking: true }
    }
    Loader {
        anchors.fill: parent
        active: !screen.isAdmin
        sourceComponent: ClassList { blocking: false }
    }
}
