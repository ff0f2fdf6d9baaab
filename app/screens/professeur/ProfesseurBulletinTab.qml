import QtQuick
import QtQuick.Controls
import Tavrin

// The "Bulletin" page of the teacher's "Notes" tab: the shared upload view over the teacher's model.
Item {
    id: page
    objectName: "professeurBulletinTab"
    ProfesseurBulletinTabState { id: bulletinState; view: page }
    ReportCardUploadPane {
        anchors.fill: parent
        upload: bulletinState
    }
}
