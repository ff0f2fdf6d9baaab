import QtQuick
import QtQuick.Controls
import Tavrin

// The parent's home: the shared frame with the month's notifications, the child's day, the report cards and
// the shared profile tab. The shared tab model owns the current index.
Page {
    id: page
    objectName: "parentShell"
    property string routeTitle
    property string routePath
    background: Rectangle { color: AppTheme.background }

    ShellState { id: shellState; count: frame.count }

    AdaptiveShell {
        id: frame
        objectName: "parentFrame"
        anchors.fill: parent
        currentIndex: shellState.currentIndex
        onTap: index => shellState.onTap(index)
        items: [
            { icon: "notifications_none", activeIcon: "notifications_none", label: "Notifications" },
            { icon: "calendar_today", activeIcon: "calendar_today", label: "Activités" },
            { icon: "description", activeIcon: "description", label: "Notes" },
            { icon: "person_outline", activeIcon: "person_outline", label: "Profil" }
        ]
        pages: [
            Component { ParentNotificationsScreen {} },
            Component { ParentActivitiesScreen {} },
            Component { ParentNotesScreen {} },
            Component { ProfileTab {} }
        ]
    }
}
