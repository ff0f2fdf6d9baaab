import QtQuick
import QtQuick.Controls
import Tavrin

// The secretary's assignments: "Attributions" with the tabs "Prof → Matières" and "Titulaires" (tap or
// swipe), or "Titulaires" alone for a "primaire" or "maternelle" school. Every rule lives in
// SecretaireAttributionScreenState; this view lays out and binds.
Page {
    id: page
    objectName: "secretaireAttributionScreen"
    // The school type as the secretary's home read it.
    required property string schoolType
    background: Rectangle { color: AppTheme.background }

    SecretaireAttributionScreenState {
        id: screen
        view: page
        schoolType: page.schoolType
    }

    header: TavAppBar {
        title: screen.title
        implyBackButton: true
        bottomBar: screen.homeroomOnly ? null : tabs
    }

    TabBar {
        id: tabs
        objectName: "attributionTabs"
        visible: !screen.homeroomOnly
        currentIndex: screen.currentTab
        onCurrentIndexChanged: screen.currentTab = currentIndex
        Repeater {
            model: screen.tabLabels
            delegate: TabButton {
                id: tab
                required property string modelData
                required property int index
                objectName: "attributionTab_" + index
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

    // The sheets: a tab opens one (and owns its model); the page shows it.
    Component { id: subjectSheet; SecretaireAssignmentSheet { objectName: "subjectSheet" } }
    Component { id: homeroomSheet; SecretaireAssignmentSheet { objectName: "homeroomSheet" } }
    Connections {
        target: screen.profSubjectsTab
        function onSheetOpened(sheet) { subjectSheet.createObject(page, { form: sheet }) }
    }
    Connections {
        target: screen.homeroomTab
        function onSheetOpened(sheet) { homeroomSheet.createObject(page, { form: sheet }) }
    }

    Loader {
        anchors.fill: parent
        sourceComponent: screen.homeroomOnly ? homeroomAlone : bothTabs
    }
    Component {
        id: homeroomAlone
        SecretaireTeacherList { tab: screen.homeroomTab; homeroom: true }
    }
    Component {
        id: bothTabs
        SwipeView {
            id: pager
            objectName: "attributionPager"
            clip: true
            currentIndex: screen.currentTab
            onCurrentIndexChanged: screen.currentTab = currentIndex
            SecretaireTeacherList { tab: screen.profSubjectsTab; homeroom: false }
            SecretaireTeacherList { tab: screen.homeroomTab; homeroom: true }
        }
    }
}
