import QtQuick
import QtQuick.Controls
import Tavrin

// A round icon-only button (set Accessible.name).
ToolButton {
    id: root
    property string iconName
    property color iconColor: AppTheme.primary
    contentItem: Icon {
        name: root.iconName
        color: root.iconColor
        opacity: root.enabled ? 1 : 0.3
    }
}
