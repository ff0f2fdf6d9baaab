import QtQuick
import Tavrin

// A white card with the theme's radius, border and soft shadow. Children go inside.
Item {
    id: root
    default property alias content: body.data
    property color color: AppTheme.cardColor
    property real radius: AppTheme.cardRadius
    property color borderColor: AppTheme.cardBorder
    property real borderWidth: 1
    property real elevation: AppTheme.cardElevation
    property color shadowColor: AppTheme.cardShadow
    property real padding: 0
    implicitWidth: body.childrenRect.width + 2 * padding
    implicitHeight: body.childrenRect.height + 2 * padding

    TavShadow {
        anchors.fill: frame
        radius: root.radius
        elevation: root.elevation
        color: root.shadowColor
    }
    Rectangle {
        id: frame
        anchors.fill: parent
        color: root.color
        radius: root.radius
        border.color: root.borderColor
        border.width: root.borderWidth
    }
    Item {
        id: body
        anchors.fill: parent
        anchors.margins: root.padding
    }
}
