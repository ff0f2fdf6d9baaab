import QtQuick
import QtQuick.Controls
import Tavrin

// The cashier's home: the fee instalments, the payments, the follow-up and the shared profile tab. The
// shared tab model owns the current index.
Page {
    id: page
    objectName: "caissierShell"
    property string routeTitle
    property string routePath
    background: Rectangle { color: AppTheme.background }

    ShellState { id: shellState; count: frame.count }

    AdaptiveShell {
        id: frame
        objectName: "caissierFrame"
        anchors.fill: parent
        currentIndex: shellState.currentIndex
        onTap: index => shellState.onTap(index)
        items: [
            { icon: "receipt", activeIcon: "receipt", label: "Tranches" },
            { icon: "payments", activeIcon: "payments", label: "Paiements" },
            { icon: "checklist", activeIcon: "checklist", label: "Suivi" },
            { icon: "person", activeIcon: "person", label: "Profil" }
        ]
        pages: [
            Component { CaissierTranchesScreen {} },
            Component { CaissierPaiementsScreen {} },
            Component { CaissierPlainTab { pageTitle: "Suivi" } },
            Component { ProfileTab {} }
        ]
    }
}
