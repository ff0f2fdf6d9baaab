import QtQuick
import QtQuick.Controls
import Tavrin

// Students as numbered cards, in the model's order.
// The model (`students`, e.g. a RowListModel of the screen) must have the role:
//   name  the student's name as shown (an empty text shows "—").
// With `tappable` set, a tap gives `tapped(position)`; the screen model finds the row by its position.
Item {
    id: root
    property var students: null
    property bool tappable: false
    property real padding: 0
    property real itemHorizontalPadding: 16
    property real itemVerticalPadding: 8
    property color cardColor: "white"
    property color accentColor: AppTheme.primary
    // The height all the cards need (a caller sizing the list to its content reads it).
    readonly property real contentHeight: list.contentHeight + 2 * padding
    signal tapped(int position)

    TavText {
        anchors.centerIn: parent
        visible: list.count === 0
        text: "Aucun élève"
        color: AppTheme.textSecondary
        font.pixelSize: 15
    }
    ListView {
        id: list
        objectName: "studentList"
        anchors.fill: parent
        anchors.margins: root.padding
        visible: count > 0
        model: root.students
        clip: true
        delegate: NumberedStudentItem {
            required index
            required property string name
            width: ListView.view.width
            studentName: name.length > 0 ? name : "—"
            cardColor: root.cardColor
            accentColor: root.accentColor
            horizontalPadding: root.itemHorizontalPadding
            verticalPadding: root.itemVerticalPadding
            tappable: root.tappable
            onTapped: root.tapped(index)
        }
        ScrollBar.vertical: ScrollBar {}
    }
}
