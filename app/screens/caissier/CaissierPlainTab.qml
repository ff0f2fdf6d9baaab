import QtQuick
import QtQuick.Controls
import Tavrin

// A plain page with a title, standing in for the payment follow-up until it is part of the app.
Page {
    property string pageTitle
    objectName: "caissierPlainTab"
    title: pageTitle
    background: Rectangle { color: AppTheme.background }
    header: TavAppBar {
        title: pageTitle
        implyBackButton: false
    }
}
