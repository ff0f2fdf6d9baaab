import QtQuick
import Tavrin
import QtQuick.Controls
import QtQuick.Controls.Material

// The main window: the routed app, the connectivity notice above every route, the notice host,
// and the consent gate over everything.
ApplicationWindow {
    id: window
    objectName: "mainWindow"
    width: 1280
    height: 720
    visible: true
    title: "TavrinApp"
    color: AppTheme.background

    Material.theme: Material.Light
    Material.primary: AppTheme.primary
    Material.accent: AppTheme.secondary

    ConnectivityOverlay {
        objectName: "connectivityOverlay"
        anchors.fill: parent
        TavrinApp {
            id: routed
            anchors.fill: parent
        }
    }

    NoticeHostView { anchors.fill: parent }

    ConsentGate { anchors.fill: parent }
}
