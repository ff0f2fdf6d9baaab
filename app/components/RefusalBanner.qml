import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin

// A full-width refusal strip: tinted with the error colour, a blocked sign and the text in that colour,
// wrapped over as many lines as needed. The texts come from ActionGuard.
Rectangle {
    id: root
    property string text
    readonly property color errorColor: AppTheme.errorDark

    implicitWidth: parent ? parent.width : row.implicitWidth + 32
    implicitHeight: row.implicitHeight + 24
    color: Qt.rgba(errorColor.r, errorColor.g, errorColor.b, 0.1)
    border.color: Qt.rgba(errorColor.r, errorColor.g, errorColor.b, 0.3)
    border.width: 1
    radius: 8
    Accessible.role: Accessible.StaticText
    Accessible.name: root.text

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        Icon {
            name: "block"
            size: 20
            color: root.errorColor
            Layout.alignment: Qt.AlignTop
        }
        Label {
            objectName: "refusalText"
            text: root.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: root.errorColor
            font.pixelSize: 14
            Layout.fillWidth: true
        }
    }
}
