import QtQuick
import QtQuick.Controls
import Tavrin

// A filter or choice chip: pale when idle, pale blue when selected, radius 8, label 12 points.
// `showCheck` adds the dark-blue check mark of a selected filter chip; `outlined` outlines a selected chip.
AbstractButton {
    id: root
    checkable: true
    hoverEnabled: true
    property bool showCheck: true
    property bool outlined: false
    property bool boldWhenSelected: true
    property color selectedTextColor: AppTheme.primary
    property color textColor: AppTheme.textPrimary
    leftPadding: 12
    rightPadding: 12
    topPadding: 6
    bottomPadding: 6
    font.pixelSize: AppTheme.chipLabelSize
    // The widest the chip may grow: a longer label ends in an ellipsis, the whole of it in the tooltip.
    property real maxWidth: Infinity
    readonly property real labelRoom: maxWidth - leftPadding - rightPadding - (showCheck && checked ? 20 : 0)
    ToolTip.visible: hovered && measure.width > labelRoom
    ToolTip.text: text
    TextMetrics {
        id: measure
        text: root.text
        font.pixelSize: root.font.pixelSize
        font.bold: root.checked && root.boldWhenSelected
    }
    contentItem: Row {
        spacing: 4
        Icon {
            visible: root.showCheck && root.checked
            name: "check"
            size: 16
            color: AppTheme.primary
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            width: Math.min(implicitWidth, root.labelRoom)
            elide: Text.ElideRight
            text: root.text
            font.pixelSize: root.font.pixelSize
            font.bold: root.checked && root.boldWhenSelected
            color: root.checked ? root.selectedTextColor : root.textColor
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    background: Rectangle {
        implicitHeight: 32
        radius: AppTheme.chipRadius
        color: root.checked ? AppTheme.chipSelected : AppTheme.chip
        border.width: root.checked && root.outlined ? 1 : (root.checked ? 0 : 1)
        border.color: root.checked ? AppTheme.primary : AppTheme.border
    }
}
