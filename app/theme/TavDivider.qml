import QtQuick
import Tavrin

// A thin line in the theme's divider colour, across the width of its parent.
Rectangle {
    implicitWidth: parent ? parent.width : 0
    implicitHeight: 1
    color: AppTheme.divider
}
