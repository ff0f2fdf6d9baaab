import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tavrin

// Students as cards with a check box, a name and a small numbered disc. A box is ticked when the row's
// id (under `idKey`) is in `selectedIds`; toggling gives `changed(row, ticked)` and the caller rebuilds
// `selectedIds`. A row without an id never shows ticked.
Item {
    id: root
    property var students: []
    property var selectedIds: []
    property string nameKey: "name"
    property string idKey: "id"
    property real padding: 16
    signal changed(var row, bool ticked)

    function nameOf(row) {
        const name = row ? row[root.nameKey] : undefined
        return name === undefined || name === null ? "—" : String(name)
    }
    function isTicked(row) {
        const id = row ? row[root.idKey] : undefined
        if (id === undefined || id === null) return false
        const text = String(id)
        for (let i = 0; i < root.selectedIds.length; ++i)
            if (String(root.selectedIds[i]) === text) return true
        return false
    }

    Text {
        anchors.centerIn: parent
        visible: !root.students || root.students.length === 0
        text: "Aucun élève"
        color: AppTheme.textSecondary
        font.pixelSize: 15
    }
    ListView {
        objectName: "studentCheckList"
        anchors.fill: parent
        anchors.margins: root.padding
        visible: root.students && root.students.length > 0
        model: root.students
        clip: true
        spacing: 8
        delegate: TavCard {
            id: card
            required property var modelData
            required property int index
            readonly property bool ticked: root.isTicked(modelData)
            width: ListView.view.width
            height: 60
            elevation: 1
            radius: 12
            CheckBox {
                id: box
                anchors.left: parent.left
                anchors.leftMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                checked: card.ticked
                Material.accent: AppTheme.primary
                Accessible.name: root.nameOf(card.modelData)
                // The caller owns the ticks: report, then show the caller's state again.
                onToggled: {
                    const wanted = checked
                    checked = Qt.binding(() => card.ticked)
                    root.changed(card.modelData, wanted)
                }
            }
            Text {
                anchors.left: box.right
                anchors.right: number.left
                anchors.margins: 8
                anchors.verticalCenter: parent.verticalCenter
                text: root.nameOf(card.modelData)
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
                Text {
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
                Accessible.name: root.nameOf(card.modelData)
                onClicked: root.changed(card.modelData, !card.ticked)
            }
        }
    }
}
