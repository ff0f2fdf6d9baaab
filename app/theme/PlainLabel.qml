import QtQuick
import QtQuick.Controls
import Tavrin

// The label of every value from the backend or a user: always plain text, never markup.
Label {
    textFormat: Text.PlainText
    color: AppTheme.textPrimary
    font.pixelSize: AppTheme.bodySize
}
