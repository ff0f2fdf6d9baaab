import QtQuick

// Brings a day's first rows into view under a list whose header is the month's calendar: once the day is
// shown (start() when it is), the list scrolls down just enough for its first rows (or, without rows, its
// footer) to be in view, never so far that the last `keep` pixels of the header (the day's heading) leave
// the top, and never up. A timer, so the rows are laid out first; it dies with its list.
Timer {
    id: reveal
    required property ListView listView
    // How many rows to bring into view.
    property int rows: 3
    // The bottom part of the header that stays in view.
    property real keep: 48
    interval: 0

    onTriggered: {
        const view = reveal.listView
        if (!view.headerItem || view.height <= 0) return
        view.forceLayout()
        const headerBottom = view.headerItem.y + view.headerItem.height
        let bottom = headerBottom
        let shown = 0
        for (let i = 0; i < Math.min(reveal.rows, view.count); ++i) {
            const row = view.itemAtIndex(i)
            if (!row) break
            bottom = Math.max(bottom, row.y + row.height)
            ++shown
        }
        if (shown === 0 && view.footerItem) bottom = Math.max(bottom, view.footerItem.y + view.footerItem.height)
        const lowest = view.originY + view.contentHeight + view.bottomMargin - view.height
        const target = Math.min(bottom + 8 - view.height, headerBottom - reveal.keep, lowest)
        if (target > view.contentY) view.contentY = target
    }
}
