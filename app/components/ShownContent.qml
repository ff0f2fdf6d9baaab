import QtQuick

// The visual part of a page that is built the first time the page is shown and then kept: a page kept alive
// while hidden (a tab of the wide shell) creates its model and starts its loading at once, and builds its
// delegates, fields and sheets only when someone looks at it. Once built, the content stays, with its
// state, whichever tab is shown afterwards.
//   ShownContent { anchors.fill: parent; sourceComponent: Component { ... } }
Loader {
    id: content
    active: false
    // Effective visibility: false while any ancestor (the hidden tab) is hidden.
    onVisibleChanged: if (visible) active = true
    Component.onCompleted: if (visible) active = true
}
