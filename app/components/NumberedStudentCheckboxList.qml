import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tavrin

// Students as cards with a check box, a name and a small numbered disc, in the model's order.
// The model (`students`, e.g. a RowListModel of the screen) must have the roles:
//   name    the student's name as shown (an empty text shows "—");
//   ticked  whether the box shows ticked (the screen model decides: a row without an id never is).
// Toggling gives `changed(position, ticked)`; the screen model owns the ticks and signals the row again.
Item {
    id: root
    property var students: null
    property real padding: 16
    signal changed(int position, bool ticked)

    TavText {
        anchors.centerIn: parent
        visible: checkList.count === 0
        text: "Aucun élève"
        color: AppTheme.textSecondary
        font.pixelSize: 15
    }
    ListView {
        id: checkList
        objectName: "studentCheckList"
        anchors.fill: parent
        anchors.margins: root.padding
        visible: count > 0
        model: root.students
        clip: true
        spacing: 8
        delegate: TavCard {
            id: card
            required property int index
            required property string name
            required property bool ticked
            readonly property string shownName: name.length > 0 ? name : "—"
            width: ListView.view.width
            height: 60
            elevation: 1
            radius: 12
            CheckBox {
                id: box
                objectName: "studentCheck_" + card.index
                anchors.left: parent.left
                anchors.leftMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                checked: card.ticked
                Material.accent: AppTheme.primary
                Accessible.name: card.shownName
                // The caller owns the ticks: report, then show the caller's state again.
                onToggled: {
                    const wanted = checked
                    checked = Qt.binding(() => card.ticked)
                    root.changed(card.index, wanted)
                }
            }
            TavText {
                anchors.left: box.right
                anchors.right: number.left
                anchors.margins: 8
                anchors.verticalCenter: parent.verticalCenter
                text: card.shownName
                font.pixelSize: 15
                font.bold: true
                color: AppTheme.textPrimary
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            Rectangle {
                id: number
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                width: 28
                height: 28
                radius: 14
                color: AppTheme.paleBlue
                TavText {
                    anchors.centerIn: parent
                    text: card.index + 1
                    font.pixelSize: 12
                    font.bold: true
                    color: AppTheme.primary
                }
            }
            MouseArea {
                anchors.fill: parent
                z: -1
                // A click anywhere on the card ticks too: on the bus this is the row, named after its child.
                Accessible.role: Accessible.ListItem
                Accessible.name: card.shownName
                Accessible.onPressAction: root.changed(card.index, !card.ticked)
                onClicked: root.changed(card.index, !card.ticked)
            }
        }
    }
}
