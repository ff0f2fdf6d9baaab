import QtQuick
import QtQuick.Controls
import Tavrin

// The teacher's "Notes" tab: "Présence & Bulletins", two pages under the title bar's tabs, also changed by
// swiping (the pages' swipe wins over the shell's).
Page {
    id: page
    objectName: "professeurNotesScreen"
    title: "Présence & Bulletins"
    background: Rectangle { color: AppTheme.background }
    // The title bar and its tabs, built when the tab is first shown.
    header: ShownContent {
        sourceComponent: Component {
            TavAppBar {
                title: "Présence & Bulletins"
                implyBackButton: true
                bottomBar: TabBar {
                    id: tabs
                    objectName: "notesTabs"
                    currentIndex: pages.currentIndex
                    // The tabs' names as written (the style would write them in capitals).
                    TabButton { text: "Présence"; Accessible.name: "Présence"; font.capitalization: Font.MixedCase }
                    TabButton { text: "Bulletin"; Accessible.name: "Bulletin"; font.capitalization: Font.MixedCase }
                    onCurrentIndexChanged: pages.currentIndex = currentIndex
                }
            }
        }
    }
    SwipeView {
        id: pages
        objectName: "notesPages"
        anchors.fill: parent
        clip: true
        ProfesseurPresenceTab {}
        ProfesseurBulletinTab {}
    }
}
