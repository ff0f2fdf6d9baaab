import QtQuick
import QtQuick.Controls
import Tavrin

// The frame of each role's home: a side rail at 720 wide or more with every page kept alive, else a
// snapping horizontal pager (only the page in view exists) over a white bottom bar.
// The shell never changes `currentIndex`: every choice (rail, bar, swipe) is reported through `tap`,
// and the role shell that owns the index sets it again.
Item {
    id: shell
    // One Component per tab, created by the shell when it is shown.
    property list<Component> pages
    // One entry per page: { icon: "home_outlined", activeIcon: "home", label: "Accueil" }.
    property var items: []
    property int currentIndex: 0
    signal tap(int index)

    readonly property bool wide: width >= 720
    readonly property int count: pages.length

    Loader {
        id: layoutLoader
        anchors.fill: parent
        // No layout before the shell has its width: one made at width 0 (narrow) and replaced as soon as the
        // page is sized would start its pages' loads, and the other layout would start them again.
        sourceComponent: shell.width <= 0 ? null : shell.wide ? wideLayout : narrowLayout
    }

    Component {
        id: wideLayout
        Row {
            NavigationRail {
                id: rail
                width: AppTheme.railWidth
                height: parent.height
                items: shell.items
                currentIndex: shell.currentIndex
                onChosen: index => shell.tap(index)
            }
            Item {
                width: parent.width - rail.width
                height: parent.height
                Repeater {
                    model: shell.count
                    Loader {
                        required property int index
                        anchors.fill: parent
                        sourceComponent: shell.pages[index]
                        visible: index === shell.currentIndex
                    }
                }
            }
        }
    }

    Component {
        id: narrowLayout
        Item {
            ListView {
                id: pager
                objectName: "shellPager"
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: bar.top
                orientation: ListView.Horizontal
                snapMode: ListView.SnapOneItem
                boundsBehavior: Flickable.StopAtBounds
                cacheBuffer: 0
                reuseItems: false
                clip: true
                model: shell.count
                property int reported: -1
                delegate: Loader {
                    required property int index
                    width: pager.width
                    height: pager.height
                    // Only a page that is (partly) in view exists; its neighbour at the edge does not.
                    active: x < pager.contentX + pager.width - 0.5 && x + width > pager.contentX + 0.5
                    sourceComponent: shell.pages[index]
                }
                function nearestPage() {
                    return width > 0 ? Math.round((contentX - originX) / width) : 0
                }
                function placeOn(index) {
                    slide.stop()
                    reported = index
                    contentX = originX + index * width
                }
                readonly property bool userOrSlide: moving || dragging || flicking || slide.running
                onContentXChanged: {
                    // Only swipes and the shell's own slide report pages; a layout pass does not.
                    if (width <= 0 || count === 0 || !userOrSlide) return
                    const page = Math.max(0, Math.min(count - 1, nearestPage()))
                    if (page !== reported) {
                        reported = page
                        if (page !== shell.currentIndex) shell.tap(page)
                    }
                }
                onWidthChanged: if (!userOrSlide) placeOn(shell.currentIndex)
                onContentWidthChanged: if (!userOrSlide) placeOn(shell.currentIndex)
                // The pager comes on screen on the current index, whatever index it was first built with.
                Component.onCompleted: {
                    placeOn(shell.currentIndex)
                    settle.start()
                }
                // Once more after the first layout pass; a timer dies with the pager, unlike a deferred call.
                Timer {
                    id: settle
                    interval: 0
                    onTriggered: if (!pager.userOrSlide) pager.placeOn(shell.currentIndex)
                }

                NumberAnimation {
                    id: slide
                    target: pager
                    property: "contentX"
                    duration: AppTheme.pageSlideDuration
                    easing.type: Easing.InOutQuad
                }
                Connections {
                    target: shell
                    function onCurrentIndexChanged() {
                        if (pager.nearestPage() === shell.currentIndex) return
                        slide.stop()
                        slide.from = pager.contentX
                        slide.to = pager.originX + shell.currentIndex * pager.width
                        slide.start()
                    }
                }
            }
            BottomNavigationBar {
                id: bar
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                items: shell.items
                currentIndex: shell.currentIndex
                onChosen: index => shell.tap(index)
            }
        }
    }
}
