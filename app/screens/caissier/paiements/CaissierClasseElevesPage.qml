import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin

// The active students of one class; a tap opens the payment sheet. Every rule lives in
// CaissierClasseElevesPageState.
Page {
    id: page
    objectName: "caissierClasseElevesPage"
    property string classId
    property string className
    background: Rectangle { color: AppTheme.background }
    header: TavAppBar {
        title: page.className
        implyBackButton: true
    }

    CaissierClasseElevesPageState {
        id: screen
        view: page
        classId: page.classId
        className: page.className
        onSheetOpened: sheet => sheetComponent.createObject(page, { sheetState: sheet }).open()
    }

    Component {
        id: sheetComponent
        CaissierEnregistrerPaiementSheet {
            onClosed: destroy()
        }
    }

    SkeletonList {
        visible: screen.loading
        itemCount: 8
        itemHeight: 68
    }

    EmptyState {
        objectName: "studentsEmpty"
        anchors.fill: parent
        visible: !screen.loading && list.count === 0
        message: "Aucun élève actif trouvé"
        icon: "person_off"
    }

    ListView {
        id: list
        objectName: "paymentStudentList"
        anchors.fill: parent
        visible: !screen.loading && count > 0
        clip: true
        topMargin: 8
        model: screen.students
        delegate: ItemDelegate {
            id: row
            required property int index
            required property string name
            required property int number
            objectName: "paymentStudentRow"
            width: ListView.view.width
            height: 60
            Accessible.name: name
            onClicked: screen.openPaymentSheet(index)
            contentItem: RowLayout {
                spacing: 12
                Rectangle {
                    width: 28
                    height: 28
                    radius: 14
                    color: AppTheme.paleBlue
                    Text {
                        anchors.centerIn: parent
                        text: row.number
                        color: AppTheme.primary
                        font.pixelSize: 12
                        font.bold: true
                    }
                }
                PlainLabel {
                    Layout.fillWidth: true
                    text: row.name
                    font.pixelSize: 15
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
        onRefresh: screen.fetchStudents()
    }
}
