import QtQuick
import QtQuick.Controls
import Tavrin

// The white bottom bar of narrow windows: every item with its label, the selected one in dark blue.
Rectangle {
    id: bar
    property var items: []
    property int currentIndex: 0
    signal chosen(int index)
    color: AppTheme.bottomBar
    implicitHeight: AppTheme.bottomBarHeight

    Rectangle {
        anchors.top: parent.top
        width: parent.width
        height: 1
        color: AppTheme.border
    }
    Row {
        anchors.fill: parent
        Repeater {
            model: bar.items
            AbstractButton {
                id: item
                required property var modelData
                required property int index
                readonly property bool selected: index === bar.currentIndex
                width: bar.width / Math.max(1, bar.items.length)
                height: bar.height
                text: modelData.label
                Accessible.name: modelData.label
                onClicked: bar.chosen(index)
                contentItem: Column {
                    topPadding: 8
                    spacing: 2
                    Item {
                        width: parent.width
                        height: 32
                        Rectangle {
                            // Sized, not scaled, as the rail's pill.
                            property real grown: item.selected ? 1 : 0.6
                            anchors.centerIn: parent
                            width: 56 * grown
                            height: 30 * grown
                            radius: height / 2
                            color: AppTheme.paleBlue
                            opacity: item.selected ? 1 : 0
                            Behavior on grown { NumberAnimation { duration: AppTheme.highlightDuration } }
                            Behavior on opacity { NumberAnimation { duration: AppTheme.highlightDuration } }
                        }
                        Icon {
                            anchors.centerIn: parent
                            name: item.selected ? item.modelData.activeIcon : item.modelData.icon
                            color: item.selected ? AppTheme.bottomBarSelected : AppTheme.bottomBarUnselected
                        }
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: item.modelData.label
                        color: item.selected ? AppTheme.bottomBarSelected : AppTheme.bottomBarUnselected
                        font.pixelSize: AppTheme.bottomBarLabelSize
                        font.weight: item.selected ? Font.DemiBold : Font.Normal
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                    }
                }
                background: Item {}
            }
        }
    }
}
