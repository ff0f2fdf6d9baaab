import QtQuick
import QtQuick.Controls
import Tavrin

// The "Bulletin" page of the teacher's "Notes" tab: the shared upload view over the teacher's model.
Item {
    id: page
    objectName: "professeurBulletinTab"
    ProfesseurBulletinTabState { id: bulletinState; view: page }
    // The selectors and buttons, built when the page is first shown (its model loads before).
    ShownContent {
        anchors.fill: parent
        sourceComponent: Component { ReportCardUploadPane { upload: bulletinState } }
    }
}
