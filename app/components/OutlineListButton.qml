import QtQuick
import Tavrin

// A full-width outlined choice with its label at the left; disabled while `enabled` is false.
TavOutlinedButton {
    width: parent ? parent.width : implicitWidth
    textAlignment: Text.AlignLeft
    font.weight: Font.Medium
}
