import QtQuick
import Tavrin

// The band above an offline copy. `lastUpdateText` comes from the screen model (OfflineBanner::formatDate);
// without one it reads "Non disponible".
Rectangle {
    id: banner
    property string lastUpdateText: "Non disponible"
    width: parent ? parent.width : implicitWidth
    implicitHeight: Math.max(40, line.implicitHeight + 16)
    color: AppTheme.offlineOrange
    // The band reaches the accessibility bus as one text; its line is not read a second time.
    Accessible.role: Accessible.StaticText
    Accessible.name: line.text

    Row {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 8
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: "cloud_off"
            size: 20
            color: "white"
        }
        Text {
            id: line
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 28
            text: "Données hors ligne - dernière mise à jour : " + banner.lastUpdateText
            color: "white"
            font.pixelSize: 13
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            Accessible.ignored: true
        }
    }
}
