import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin

// The school's classes; a tap opens the class's students. Every rule lives in CaissierPaiementsScreenState.
Page {
    id: page
    objectName: "caissierPaiementsScreen"
    background: Rectangle { color: AppTheme.background }
    header: TavAppBar {
        title: "Paiements"
        implyBackButton: true
    }

    CaissierPaiementsScreenState {
        id: screen
        view: page
    }

    SkeletonList {
        visible: screen.loading
        itemCount: 6
        itemHeight: 72
    }

    EmptyState {
        objectName: "classesEmpty"
        anchors.fill: parent
        visible: !screen.loading && list.count === 0
        message: "Aucune classe trouvée"
        subtitle: "Aucune classe enregistrée pour votre établissement."
        icon: "school"
    }

    ListView {
        id: list
        objectName: "paymentClassList"
        anchors.fill: parent
        visible: !screen.loading && count > 0
        clip: true
        topMargin: 8
        model: screen.classes
        delegate: ItemDelegate {
            id: row
            required property int index
            required property string name
            objectName: "paymentClassRow"
            width: ListView.view.width
            height: 64
            Accessible.name: name
            onClicked: screen.openClass(index)
            contentItem: RowLayout {
                spacing: 12
                Icon { name: "school"; color: AppTheme.primary }
                PlainLabel {
                    Layout.fillWidth: true
                    text: row.name
                    font.pixelSize: 16
                    elide: Text.ElideRight
                }
                Icon { name: "chevron_right"; color: AppTheme.textSecondary }
            }
        }
    }
    PullToRefresh {
        target: list
        enabled: list.visible
        refreshing: screen.loading
        onRefresh: screen.fetchClasses()
    }
}
