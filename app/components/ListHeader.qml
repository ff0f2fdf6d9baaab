import QtQuick

// The head of a long list (a month's calendar, filter chips, a heading): a column as wide as its list that
// is no longer drawn once the list has scrolled it out of sight. A list keeps its header in the scene while
// the cards scroll under it, and its hundreds of glyphs and shapes would otherwise be drawn, and clipped
// away, on every frame. Hidden by opacity, not visibility: a child whose height follows its own visibility
// would fold up, and the cards would jump.
Column {
    width: ListView.view ? ListView.view.width : implicitWidth
    opacity: ListView.view && y + height <= ListView.view.contentY ? 0 : 1
}
