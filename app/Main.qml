import QtQuick
import QtQuick.Controls

ApplicationWindow {
    width: 1280
    height: 720
    visible: true
    title: "TavrinApp"
    Label { anchors.centerIn: parent; text: "TavrinApp" }
}
