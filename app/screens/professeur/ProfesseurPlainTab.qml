import QtQuick
import QtQuick.Controls
import Tavrin

// A plain page with a title, standing in for a tab whose screen is not part of the app yet.
Page {
    property string pageTitle
    objectName: "professeurPlainTab"
    title: pageTitle
    background: Rectangle { color: AppTheme.background }
    header: TavAppBar {
        title: pageTitle
        implyBackButton: false
    }
}
