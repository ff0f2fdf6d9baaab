import QtQuick
import QtQuick.Controls
import Tavrin

// A modal bottom sheet with rounded top corners and a drag handle. Three sizings:
//  "content":   the height its content needs, up to `maxFraction` of the window's height;
//  "draggable": opens at `minFraction` (70 %) and is dragged between it and `maxDragFraction` (95 %);
//  "fixed":     `fraction` of the window's height.
// Dragging the handle well down, tapping outside or Escape closes it.
Popup {
    id: sheet
    property string sizing: "content"
    property real maxFraction: 0.9
    property real fraction: 0.6
    property real minFraction: 0.7
    property real maxDragFraction: 0.95
    property real cornerRadius: 20
    property real dragFraction: minFraction
    property real slide: 0
    default property alias sheetContent: holder.data
    readonly property real windowHeight: parent ? parent.height : 0
    readonly property real sheetHeight: sizing === "fixed" ? fraction * windowHeight
                                      : sizing === "draggable" ? dragFraction * windowHeight
                                      : Math.min(handleArea.height + holder.childrenRect.height + bottomPadding,
                                                 maxFraction * windowHeight)

    parent: Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    bottomPadding: 8
    x: 0
    width: parent ? parent.width : 0
    height: sheetHeight
    y: windowHeight - height * slide
    onAboutToShow: dragFraction = minFraction

    enter: Transition { NumberAnimation { property: "slide"; from: 0; to: 1; duration: 250; easing.type: Easing.OutCubic } }
    exit: Transition { NumberAnimation { property: "slide"; from: 1; to: 0; duration: 200; easing.type: Easing.InCubic } }

    background: Item {
        clip: true
        Rectangle {
            width: parent.width
            height: parent.height + sheet.cornerRadius
            radius: sheet.cornerRadius
            color: AppTheme.surface
        }
    }

    contentItem: Item {
        Item {
            id: handleArea
            width: parent.width
            height: 24
            Rectangle {
                anchors.centerIn: parent
                width: 40
                height: 4
                radius: 2
                color: "#CBD5E1"
            }
            DragHandler {
                id: drag
                target: null
                yAxis.enabled: true
                xAxis.enabled: false
                property real startFraction: 0
                onActiveChanged: {
                    if (active) { startFraction = sheet.dragFraction; return }
                    const dy = centroid.position.y - centroid.pressPosition.y
                    if (sheet.sizing === "draggable") {
                        if (startFraction - dy / sheet.windowHeight < sheet.minFraction - 0.15) sheet.close()
                    } else if (dy > sheet.height / 4) {
                        sheet.close()
                    }
                }
                onTranslationChanged: {
                    if (!active || sheet.sizing !== "draggable" || sheet.windowHeight <= 0) return
                    const wanted = startFraction - translation.y / sheet.windowHeight
                    sheet.dragFraction = Math.max(sheet.minFraction, Math.min(sheet.maxDragFraction, wanted))
                }
            }
        }
        Item {
            id: holder
            anchors.top: handleArea.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
        }
    }
}
