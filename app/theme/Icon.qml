import QtQuick
import Tavrin

// One icon of the Material Icons font, by its name ("link_off"). Blank when the font is missing.
Text {
    id: root
    property string name
    property real size: AppTheme.iconSize
    color: AppTheme.icon
    text: Icons.glyph(root.name)
    font.family: Icons.family
    font.pixelSize: root.size
    textFormat: Text.PlainText
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    width: root.size
    height: root.size
    Accessible.ignored: true
}
