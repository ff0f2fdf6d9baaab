import QtQuick
import Tavrin

// A soft shadow under a rounded box: stacked translucent outlines, deeper with the elevation.
// (Qt Quick 6.4 has no blur effect of its own.) Place it under the box with anchors.fill on the box.
Item {
    id: root
    property real radius: AppTheme.cardRadius
    property color color: AppTheme.cardShadow
    property real elevation: AppTheme.cardElevation
    Repeater {
        model: Math.max(0, Math.round(root.elevation))
        Rectangle {
            required property int index
            readonly property real spread: index + 1
            x: -spread / 2
            y: 0  // spread downwards: light comes from above
            width: root.width + spread
            height: root.height + spread
            radius: root.radius + spread / 2
            color: "transparent"
            border.width: 1
            border.color: root.color
            opacity: 1 - index / Math.max(1, root.elevation + 1)
        }
    }
}
