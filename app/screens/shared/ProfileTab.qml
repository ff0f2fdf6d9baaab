import QtQuick
import Tavrin

// The profile tab of every role's home: the shared profile screen, filling the tab's page area.
Item {
    objectName: "profileTab"
    ProfileScreen { anchors.fill: parent }
}
