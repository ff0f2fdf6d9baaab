import QtQuick
import Tavrin

// A white card with the theme's radius, border and soft shadow. Children go inside.
// The body, border and shadow are one TavCardFrame: pre-rendered corners and edges around an opaque fill.
Item {
    id: root
    default property alias content: body.data
    property color color: AppTheme.cardColor
    property real radius: AppTheme.cardRadius
    property color borderColor: AppTheme.cardBorder
    property real borderWidth: 1
    property real elevation: AppTheme.cardElevation
    property color shadowColor: AppTheme.cardShadow
    // The colour the card lies on, where it is known: an opaque one lets its frame be drawn without blending.
    property color backdrop: "transparent"
    property real padding: 0
    implicitWidth: body.childrenRect.width + 2 * padding
    implicitHeight: body.childrenRect.height + 2 * padding

    TavCardFrame {
        anchors.fill: parent
        color: root.color
        radius: root.radius
        borderColor: root.borderColor
        borderWidth: root.borderWidth
        elevation: root.elevation
        shadowColor: root.shadowColor
        backdrop: root.backdrop
    }
    Item {
        id: body
        anchors.fill: parent
        anchors.margins: root.padding
    }
}
