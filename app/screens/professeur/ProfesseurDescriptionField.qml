import QtQuick
import QtQuick.Controls
import Tavrin

// The free-text field of a pedagogic form: an outlined multi-line field with its label above and a hint,
// `lines` lines high.
Column {
    id: root
    property string label: "Description (optionnel)"
    property string hint
    property int lines: 3
    property alias text: area.text
    spacing: 6

    PlainLabel {
        text: root.label
        color: AppTheme.fieldLabel
        font.pixelSize: 13
    }
    TextArea {
        id: area
        objectName: "descriptionField"
        width: root.width
        height: Math.max(implicitHeight, root.lines * (font.pixelSize * 1.45) + topPadding + bottomPadding)
        wrapMode: TextEdit.Wrap
        textFormat: TextEdit.PlainText
        selectByMouse: true
        placeholderText: root.hint
        placeholderTextColor: AppTheme.fieldHint
        font.pixelSize: AppTheme.fieldTextSize
        color: AppTheme.textPrimary
        Accessible.name: root.label
        leftPadding: 12
        rightPadding: 12
        topPadding: 10
        bottomPadding: 10
        background: Rectangle {
            radius: 8
            color: "white"
            border.width: area.activeFocus ? 2 : 1
            border.color: area.activeFocus ? AppTheme.fieldFocusedBorder : "#9CA3AF"
        }
    }
}
