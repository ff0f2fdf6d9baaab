import QtQuick
import Tavrin

// The five discipline tiles in the grid that follows the width given to it (DisciplineTileGridState).
// A tap on an enabled tile gives `tileTapped` with the tile's label.
Item {
    id: root
    property bool tilesEnabled: true
    signal tileTapped(string label)
    readonly property int columns: grid.columns

    implicitHeight: tilesGrid.height

    DisciplineTileGridState {
        id: grid
        width: root.width
    }

    Grid {
        id: tilesGrid
        objectName: "disciplineTileGrid"
        columns: grid.columns
        spacing: grid.spacing
        Repeater {
            model: grid.tiles
            GridActionButton {
                objectName: "disciplineTile_" + label
                width: grid.tileWidth
                height: grid.tileHeight
                enabled: root.tilesEnabled
                onTapped: root.tileTapped(label)
            }
        }
    }
}
