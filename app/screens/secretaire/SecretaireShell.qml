import QtQuick
import QtQuick.Controls
import Tavrin

// The secretary's home: the management tiles, the school's classes, the sent messages and the shared profile
// tab. The shared tab model owns the current index.
Page {
    id: page
    objectName: "secretaireShell"
    property string routeTitle
    property string routePath
    background: Rectangle { color: AppTheme.background }

    ShellState { id: shellState; count: frame.count }

    AdaptiveShell {
        id: frame
        objectName: "secretaireFrame"
        anchors.fill: parent
        currentIndex: shellState.currentIndex
        onTap: index => shellState.onTap(index)
        items: [
            { icon: "check_circle_outline", activeIcon: "check_circle_outline", label: "Actions" },
            { icon: "school", activeIcon: "school", label: "Classes" },
            { icon: "chat_bubble_outline", activeIcon: "chat_bubble_outline", label: "Messages" },
            { icon: "person_outline", activeIcon: "person_outline", label: "Profil" }
        ]
        pages: [
            Component { SecretaireActionsScreen {} },
            Component { ClassesScreen {} },
            Component { MessagesScreen {} },
            Component { ProfileTab {} }
        ]
    }
}
