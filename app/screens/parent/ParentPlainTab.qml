import QtQuick
import QtQuick.Controls
import Tavrin

// A plain page with a title, standing in for the report cards tab until it is part of the app.
Page {
    property string pageTitle
    objectName: "parentPlainTab"
    title: pageTitle
    background: Rectangle { color: AppTheme.background }
    header: TavAppBar {
        title: pageTitle
        implyBackButton: false
    }
}
