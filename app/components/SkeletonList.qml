import QtQuick
import Tavrin

// `itemCount` placeholders of `itemHeight`, all built at once; the list does not scroll by itself.
Column {
    id: root
    property int itemCount: 6
    property real itemHeight: 72
    width: parent ? parent.width : implicitWidth
    spacing: 8
    padding: 16
    Repeater {
        model: root.itemCount
        SkeletonCard {
            width: root.width - 2 * root.padding
            height: root.itemHeight
        }
    }
}
