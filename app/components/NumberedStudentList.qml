import QtQuick
import QtQuick.Controls
import Tavrin

// Students as numbered cards, in the given order. Rows are maps; the name is read under `nameKey`
// ("—" without one). With `tappable` set, a tap gives `tapped(row, position)`.
Item {
    id: root
    property var students: []
    property string nameKey: "name"
    property bool tappable: false
    property real padding: 0
    property real itemHorizontalPadding: 16
    property real itemVerticalPadding: 8
    property color cardColor: "white"
    property color accentColor: AppTheme.primary
    signal tapped(var row, int position)

    function nameOf(row) {
        const name = row ? row[root.nameKey] : undefined
        return name === undefined || name === null ? "—" : String(name)
    }

    Text {
        anchors.centerIn: parent
        visible: !root.students || root.students.length === 0
        text: "Aucun élève"
        color: AppTheme.textSecondary
        font.pixelSize: 15
    }
    ListView {
        id: list
        objectName: "studentList"
        anchors.fill: parent
        anchors.margins: root.padding
        visible: root.students && root.students.length > 0
        model: root.students
        clip: true
        delegate: NumberedStudentItem {
            required property var modelData
            required index
            width: ListView.view.width
            studentName: root.nameOf(modelData)
            cardColor: root.cardColor
            accentColor: root.accentColor
            horizontalPadding: root.itemHorizontalPadding
            verticalPadding: root.itemVerticalPadding
            tappable: root.tappable
            onTapped: root.tapped(modelData, index)
        }
        ScrollBar.vertical: ScrollBar {}
    }
}
