import QtQuick
import QtQuick.Controls
import Tavrin

// The supervisor's home: the shared frame with the action tab and the shared profile tab. The shared tab
// model owns the current index.
Page {
    id: page
    objectName: "surveillantShell"
    property string routeTitle
    property string routePath
    background: Rectangle { color: AppTheme.background }

    ShellState { id: shellState; count: frame.count }

    AdaptiveShell {
        id: frame
        objectName: "surveillantFrame"
        anchors.fill: parent
        currentIndex: shellState.currentIndex
        onTap: index => shellState.onTap(index)
        items: [
            { icon: "check_circle_outline", activeIcon: "check_circle_outline", label: "Action" },
            { icon: "person_outline", activeIcon: "person_outline", label: "Profil" }
        ]
        pages: [
            Component { SurveillantActionScreen {} },
            Component { ProfileTab {} }
        ]
    }
}
