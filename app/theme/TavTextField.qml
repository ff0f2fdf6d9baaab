import QtQuick
import QtQuick.Controls
import Tavrin

// The filled text field: its label floats up when the field has focus or text; the hint shows once the
// label has floated; a non-empty `errorText` turns the border dark red and shows under the field.
TextField {
    id: root
    property string label
    property string hint
    property string errorText
    readonly property bool hasError: errorText.length > 0
    readonly property bool floated: activeFocus || text.length > 0
    readonly property real errorSpace: hasError ? errorLine.implicitHeight + 4 : 0

    // The field's name is its label. Qt 6.4 reads the accessible name as empty while the field's accessible
    // "password edit" flag is up, and a TextField raises that flag in a password echo mode whenever the bus
    // turns on or the mode changes: the label would never reach a screen reader. The flag is lowered again;
    // the bus still reports the field as a password field (its state follows the echo mode).
    Accessible.name: label.length > 0 ? label : hint
    Accessible.description: errorText
    Accessible.onPasswordEditChanged: if (root.Accessible.passwordEdit) root.Accessible.passwordEdit = false
    font.pixelSize: AppTheme.fieldTextSize
    color: AppTheme.textPrimary
    selectByMouse: true
    placeholderText: floated || label.length === 0 ? hint : ""
    placeholderTextColor: AppTheme.fieldHint
    leftPadding: 16
    rightPadding: 16
    topPadding: label.length > 0 ? 24 : 16
    bottomPadding: 10 + errorSpace

    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 56
        width: root.width
        height: root.height - root.errorSpace
        radius: AppTheme.fieldRadius
        color: AppTheme.fieldFill
        border.width: root.activeFocus ? (root.hasError ? AppTheme.fieldFocusedErrorBorderWidth : AppTheme.fieldFocusedBorderWidth)
                                       : (root.hasError ? AppTheme.fieldErrorBorderWidth : AppTheme.fieldBorderWidth)
        border.color: root.hasError ? AppTheme.fieldErrorBorder
                    : root.activeFocus ? AppTheme.fieldFocusedBorder : AppTheme.fieldBorder

        Text {
            id: labelText
            visible: root.label.length > 0
            text: root.label
            x: 16
            y: root.floated ? 6 : (parent.height - implicitHeight) / 2
            font.pixelSize: root.floated ? 12 : AppTheme.fieldTextSize
            color: root.hasError ? AppTheme.fieldErrorBorder
                 : root.activeFocus ? AppTheme.fieldFocusedBorder : AppTheme.fieldLabel
            textFormat: Text.PlainText
            Behavior on y { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
        }
        Text {
            id: errorLine
            visible: root.hasError
            text: root.errorText
            x: 16
            y: parent.height + 4
            width: parent.width - 32
            wrapMode: Text.WordWrap
            font.pixelSize: 12
            color: AppTheme.fieldErrorBorder
            textFormat: Text.PlainText
        }
    }
}
