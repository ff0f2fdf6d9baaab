import QtQuick
import Tavrin
import QtQuick.Controls

// The router's page for a location that matches no route.
Page {
    // Taken once: the page keeps its own title while the next page fades in.
    property string routeTitle
    property string routePath
    Component.onCompleted: { routeTitle = Router.pageTitle; routePath = Router.location }
    objectName: "routeErrorPage"
    background: Rectangle { color: AppTheme.background }
    Column {
        anchors.centerIn: parent
        spacing: 12
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Page introuvable"
            font.pixelSize: 20
            font.weight: Font.DemiBold
        }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: routePath
            textFormat: Text.PlainText
            color: "#6B7280"
        }
    }
}
