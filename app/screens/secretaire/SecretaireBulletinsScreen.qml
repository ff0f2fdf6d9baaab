import QtQuick
import QtQuick.Controls
import Tavrin

// "Mettre les bulletins en ligne", pushed from the management tiles: its own title bar with a back arrow over
// the shared upload view bound to the secretary's model.
Page {
    id: page
    objectName: "secretaireBulletinsScreen"
    background: Rectangle { color: AppTheme.background }
    SecretaireBulletinsScreenState { id: bulletinsState; view: page }
    header: TavAppBar {
        title: "Mettre les bulletins en ligne"
        implyBackButton: true
    }
    ReportCardUploadPane {
        anchors.fill: parent
        upload: bulletinsState
    }
}
