import QtQuick
import QtQuick.Controls

// The label of every value from the backend or a user: always plain text, never markup.
Label {
    textFormat: Text.PlainText
    color: AppTheme.textPrimary
    font.pixelSize: AppTheme.bodySize
}
