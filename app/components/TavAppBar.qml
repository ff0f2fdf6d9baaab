import QtQuick
import QtQuick.Controls
import Tavrin

// The title bar of nearly every screen: dark blue, title on the left, then the caller's actions and the
// initials of the signed-in user. Its height is 56 plus the tab bar's when `bottomBar` is given (Item's own `bottom` is taken).
Rectangle {
    id: bar
    property string title
    // Shown before the title (a back arrow for a pushed screen).
    property Item leading: null
    // A tab bar shown under the title row.
    property Item bottomBar: null
    // With no `leading`: show a back arrow of the bar's own when the screen can go back.
    required property bool implyBackButton
    // Controls at the right end, before the initials.
    default property alias actions: actionRow.data
    // Whether the screen can go back; by default, whether it sits above another page of a StackView.
    property bool canGoBack: stackOf(bar) !== null && stackOf(bar).depth > 1
    signal backRequested()

    function stackOf(item) {
        for (let p = item ? item.parent : null; p; p = p.parent) {
            if (p instanceof StackView) return p
        }
        return null
    }

    implicitHeight: AppTheme.appBarHeight + (bottomBar ? bottomBar.implicitHeight : 0)
    width: parent ? parent.width : implicitWidth
    color: AppTheme.appBarBackground

    TavAppBarState {
        id: sessionState
        Component.onCompleted: refresh()
    }

    onLeadingChanged: if (leading) leading.parent = leadingHolder
    onBottomBarChanged: if (bottomBar) { bottomBar.parent = bottomHolder; bottomBar.width = Qt.binding(() => bottomHolder.width) }
    Component.onCompleted: {
        if (leading) leading.parent = leadingHolder
        if (bottomBar) { bottomBar.parent = bottomHolder; bottomBar.width = Qt.binding(() => bottomHolder.width) }
    }

    Item {
        id: row
        width: parent.width
        height: AppTheme.appBarHeight

        Item {
            id: leadingHolder
            x: 4
            width: bar.leading ? bar.leading.width : (backButton.visible ? backButton.width : 0)
            height: parent.height
            ToolButton {
                id: backButton
                objectName: "appBarBackButton"
                visible: !bar.leading && bar.implyBackButton && bar.canGoBack
                anchors.verticalCenter: parent.verticalCenter
                Accessible.name: "Retour"
                contentItem: Icon { name: "arrow_back"; color: AppTheme.appBarForeground }
                onClicked: {
                    bar.backRequested()
                    const stack = bar.stackOf(bar)
                    if (stack && stack.depth > 1) stack.pop()
                }
            }
        }
        TavText {
            id: titleText
            // The page's heading on the bus; named by its text.
            Accessible.role: Accessible.Heading
            anchors.left: leadingHolder.right
            anchors.leftMargin: leadingHolder.width > 0 ? 8 : 16
            anchors.right: trailing.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: bar.title
            color: AppTheme.appBarForeground
            font.pixelSize: AppTheme.appBarTitleSize
            font.weight: AppTheme.appBarTitleWeight
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
        Row {
            id: trailing
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Row {
                id: actionRow
                anchors.verticalCenter: parent.verticalCenter
                spacing: 0
            }
            Rectangle {
                id: avatar
                objectName: "initialsAvatar"
                visible: sessionState.showAvatar
                anchors.verticalCenter: parent.verticalCenter
                width: 34
                height: 34
                radius: 17
                color: "#33FFFFFF"
                Accessible.role: Accessible.StaticText
                Accessible.name: sessionState.initials
                Text {
                    anchors.centerIn: parent
                    text: sessionState.initials
                    color: AppTheme.appBarForeground
                    font.pixelSize: 13
                    font.bold: true
                    textFormat: Text.PlainText
                }
            }
        }
    }
    Item {
        id: bottomHolder
        anchors.top: row.bottom
        width: parent.width
        height: bar.bottomBar ? bar.bottomBar.implicitHeight : 0
    }
}
