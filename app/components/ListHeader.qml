import QtQuick

// The head of a long list (a month's calendar, filter chips, a heading): a column as wide as its list that
// is no longer drawn once the list has scrolled it out of sight. A list keeps its header in the scene while
// the cards scroll under it, and its hundreds of glyphs and shapes would otherwise be drawn, and clipped
// away, on every frame. Hidden by opacity, not visibility: a child whose height follows its own visibility
// would fold up, and the cards would jump.
//
// A list keeps its rows in place when its header changes height (a month of one more week), so the header's
// top would move up by as much, and the month's title and arrows slide out of sight. When the top was in
// view, or at most `keptTop` above it, it comes back where it was (into view) once the list is laid out.
Column {
    id: head
    // How far above the list's top the header's top may have been for it to be brought back.
    property real keptTop: 64
    property real heldHeight: 0

    width: ListView.view ? ListView.view.width : implicitWidth
    opacity: ListView.view && y + height <= ListView.view.contentY ? 0 : 1

    onHeightChanged: if (heldHeight > 0) keeper.restart(); else heldHeight = height

    Timer {
        id: keeper
        interval: 0
        onTriggered: {
            const view = head.ListView.view
            const before = head.heldHeight
            head.heldHeight = head.height
            if (!view) return
            view.forceLayout()
            // The rows stayed put: the header's bottom is where it was, its top moved by the change.
            const oldTop = head.y + head.height - before - view.contentY
            if (oldTop < -head.keptTop) return
            const top = view.originY - view.topMargin
            view.contentY = Math.max(top, head.y - Math.max(oldTop, 0))
        }
    }
}
