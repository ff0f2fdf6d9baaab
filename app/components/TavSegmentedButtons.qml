import QtQuick
import QtQuick.Controls
import Tavrin

// Joined toggle buttons: the selected one filled dark blue with white text, the others grey text.
// A tap gives `activated(index)`; the owner sets `currentIndex`.
Rectangle {
    id: root
    property var labels: []
    property int currentIndex: 0
    signal activated(int index)
    implicitHeight: 40
    implicitWidth: 360
    radius: 20
    color: "white"
    border.color: AppTheme.border
    clip: true

    Row {
        anchors.fill: parent
        anchors.margins: 1
        Repeater {
            model: root.labels
            AbstractButton {
                id: segment
                required property string modelData
                required property int index
                readonly property bool selected: index === root.currentIndex
                width: (root.width - 2) / Math.max(1, root.labels.length)
                height: parent.height
                text: modelData
                checkable: false
                Accessible.role: Accessible.RadioButton
                Accessible.name: modelData
                Accessible.checked: selected
                onClicked: root.activated(index)
                background: Rectangle {
                    radius: 19
                    color: segment.selected ? AppTheme.primary : "transparent"
                }
                contentItem: Text {
                    text: segment.modelData
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: segment.selected ? "white" : AppTheme.textSecondary
                    font.pixelSize: 13
                    font.weight: segment.selected ? Font.DemiBold : Font.Normal
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                }
            }
        }
    }
}
