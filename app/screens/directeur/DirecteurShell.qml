import QtQuick
import QtQuick.Controls
import Tavrin

// The director of discipline's home: the shared frame with the action tab, the school's classes, the sent
// messages and the shared profile tab. The shared tab model owns the current index.
Page {
    id: page
    objectName: "directeurShell"
    property string routeTitle
    property string routePath
    background: Rectangle { color: AppTheme.background }

    ShellState { id: shellState; count: frame.count }

    AdaptiveShell {
        id: frame
        objectName: "directeurFrame"
        anchors.fill: parent
        currentIndex: shellState.currentIndex
        onTap: index => shellState.onTap(index)
        items: [
            { icon: "check_circle_outline", activeIcon: "check_circle_outline", label: "Action" },
            { icon: "school", activeIcon: "school", label: "Classes" },
            { icon: "chat_bubble_outline", activeIcon: "chat_bubble_outline", label: "Messages" },
            { icon: "person_outline", activeIcon: "person_outline", label: "Profil" }
        ]
        pages: [
            Component { DirecteurActionScreen {} },
            Component { ClassesScreen {} },
            Component { MessagesScreen {} },
            Component { ProfileTab {} }
        ]
    }
}
