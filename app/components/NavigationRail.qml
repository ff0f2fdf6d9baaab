import QtQuick
import QtQuick.Controls
import Tavrin

// The side rail of wide windows: the app's logo, then one destination per item with its label always shown.
Rectangle {
    id: rail
    property var items: []
    property int currentIndex: 0
    signal chosen(int index)
    color: AppTheme.rail

    Column {
        anchors.fill: parent
        anchors.topMargin: 16
        spacing: 8

        Item {
            width: parent.width
            height: 64
            Image {
                id: logo
                anchors.centerIn: parent
                width: 48
                height: 48
                fillMode: Image.PreserveAspectFit
                source: ShellAssets.logoAvailable ? ShellAssets.logoUrl : ""
                visible: status === Image.Ready
            }
            Text {
                anchors.centerIn: parent
                visible: logo.status !== Image.Ready
                text: "T"
                Accessible.ignored: true  // the logo's stand-in, decorative
                color: "white"
                font.pixelSize: 32
                font.bold: true
            }
        }

        Repeater {
            model: rail.items
            AbstractButton {
                id: destination
                required property var modelData
                required property int index
                readonly property bool selected: index === rail.currentIndex
                width: rail.width
                height: 72
                text: modelData.label
                Accessible.name: modelData.label
                onClicked: rail.chosen(index)
                contentItem: Column {
                    spacing: 4
                    Item {
                        width: parent.width
                        height: 32
                        Rectangle {
                            // The pill grows from 60 % of its size about its centre. It is sized, not scaled:
                            // a scaled round shape is drawn on its own, with a program of its own.
                            property real grown: destination.selected ? 1 : 0.6
                            anchors.centerIn: parent
                            width: 56 * grown
                            height: 32 * grown
                            radius: height / 2
                            color: "#33FFFFFF"
                            opacity: destination.selected ? 1 : 0
                            Behavior on grown { NumberAnimation { duration: AppTheme.highlightDuration } }
                            Behavior on opacity { NumberAnimation { duration: AppTheme.highlightDuration } }
                        }
                        Icon {
                            anchors.centerIn: parent
                            name: destination.selected ? destination.modelData.activeIcon : destination.modelData.icon
                            color: destination.selected ? AppTheme.railSelected : AppTheme.railUnselected
                        }
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: destination.modelData.label
                        color: destination.selected ? AppTheme.railSelected : AppTheme.railUnselected
                        font.pixelSize: destination.selected ? 14 : 12
                        font.weight: destination.selected ? Font.DemiBold : Font.Normal
                        // A long label ("Notifications") is drawn smaller to fit the rail rather than cut.
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 9
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                    }
                }
                background: Item {}
            }
        }
    }
}
