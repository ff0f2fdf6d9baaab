import QtQuick
import QtQuick.Controls
import Tavrin

// The teacher's home: the shared frame with the week's timetable, the day's actions, the homeroom tab and
// the shared profile tab. The shared tab model owns the current index.
Page {
    id: page
    objectName: "professeurShell"
    property string routeTitle
    property string routePath
    background: Rectangle { color: AppTheme.background }

    ShellState { id: shellState; count: frame.count }

    AdaptiveShell {
        id: frame
        objectName: "professeurFrame"
        anchors.fill: parent
        currentIndex: shellState.currentIndex
        onTap: index => shellState.onTap(index)
        items: [
            { icon: "school", activeIcon: "school", label: "Classe" },
            { icon: "check_circle_outline", activeIcon: "check_circle_outline", label: "Action" },
            { icon: "description", activeIcon: "description", label: "Notes" },
            { icon: "person_outline", activeIcon: "person_outline", label: "Profil" }
        ]
        pages: [
            Component { ProfesseurClasseScreen {} },
            Component { ProfesseurActionScreen {} },
            Component { ProfesseurNotesScreen {} },
            Component { ProfileTab {} }
        ]
    }
}
