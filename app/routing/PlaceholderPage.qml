import QtQuick
import Tavrin
import QtQuick.Controls

// A plain page with the screen's title, for a route whose screen is not part of the app yet.
Page {
    // Taken once: the page keeps its own title while the next page fades in.
    property string routeTitle
    property string routePath
    Component.onCompleted: { routeTitle = Router.pageTitle; routePath = Router.location }
    objectName: "placeholderPage"
    title: routeTitle
    background: Rectangle { color: AppTheme.background }
    header: ToolBar {
        background: Rectangle { color: AppTheme.primary }
        Label {
            anchors.verticalCenter: parent.verticalCenter
            x: 16
            text: routeTitle
            color: "white"
            font.pixelSize: 18
            font.weight: Font.DemiBold
            textFormat: Text.PlainText
        }
    }
}
