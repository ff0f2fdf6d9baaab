import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavrin

// The payments of every student of one class, and the class payment report. Every rule lives in
// CaissierSuiviClasseDetailPageState.
Page {
    id: page
    objectName: "caissierSuiviClasseDetailPage"
    property string classId
    property string className
    property string academicYear
    background: Rectangle { color: AppTheme.background }
    header: TavAppBar {
        title: page.className
        implyBackButton: true
        ToolButton {
            id: reportButton
            objectName: "classReportButton"
            enabled: screen.canDownload
            Accessible.name: "Télécharger le rapport PDF"
            ToolTip.visible: hovered
            ToolTip.text: "Télécharger le rapport PDF"
            onClicked: screen.telechargerPdf()
            contentItem: Item {
                implicitWidth: 24
                implicitHeight: 24
                Icon {
                    anchors.centerIn: parent
                    visible: !screen.generating
                    name: "picture_as_pdf"
                    color: "white"
                    opacity: reportButton.enabled ? 1 : 0.5
                }
                BusyIndicator {
                    anchors.centerIn: parent
                    width: 22
                    height: 22
                    visible: screen.generating
                    running: visible
                    Material.accent: "white"
                }
            }
        }
    }

    CaissierSuiviClasseDetailPageState {
        id: screen
        view: page
        classId: page.classId
        className: page.className
        academicYear: page.academicYear
    }

    SkeletonList {
        visible: screen.loading
        itemCount: 6
        itemHeight: 72
    }

    EmptyState {
        objectName: "classGroupsEmpty"
        anchors.fill: parent
        visible: !screen.loading && list.count === 0
        message: "Aucun élève trouvé"
        icon: "person_off"
    }

    ListView {
        id: list
        objectName: "classGroupList"
        anchors.fill: parent
        visible: !screen.loading && count > 0
        clip: true
        topMargin: 8
        bottomMargin: 24
        model: screen.groups
        delegate: Item {
            id: entry
            required property int number
            required property string name
            required property string matricule
            required property var lineTexts
            required property var linePaid
            width: ListView.view.width
            height: card.height + 2 * AppTheme.cardMarginV
            TavCard {
                id: card
                objectName: "classGroupCard"
                width: Math.min(entry.width - 2 * AppTheme.cardMarginH, 720)
                height: content.implicitHeight + 28
                x: (entry.width - width) / 2
                y: AppTheme.cardMarginV
                Column {
                    id: content
                    x: 16
                    y: 14
                    width: parent.width - 32
                    spacing: 6
                    RowLayout {
                        width: parent.width
                        spacing: 12
                        Rectangle {
                            width: 28
                            height: 28
                            radius: 14
                            color: AppTheme.paleBlue
                            TavText {
                                anchors.centerIn: parent
                                text: entry.number
                                color: AppTheme.primary
                                font.pixelSize: 12
                                font.bold: true
                            }
                        }
                        Column {
                            Layout.fillWidth: true
                            PlainLabel {
                                objectName: "classGroupName"
                                width: parent.width
                                text: entry.name
                                elide: Text.ElideRight
                                font.pixelSize: 15
                                font.weight: Font.Bold
                                color: AppTheme.textPrimary
                            }
                            PlainLabel {
                                visible: entry.matricule !== ""
                                width: parent.width
                                text: entry.matricule
                                color: AppTheme.textSecondary
                            }
                        }
                    }
                    TavDivider { width: parent.width; visible: entry.lineTexts.length > 0 }
                    Repeater {
                        model: entry.lineTexts
                        RowLayout {
                            required property int index
                            required property string modelData
                            width: content.width
                            spacing: 8
                            Icon {
                                name: entry.linePaid[index] ? "check_circle" : "schedule"
                                color: entry.linePaid[index] ? "#2E7D32" : "#EF6C00"
                                size: 18
                            }
                            PlainLabel {
                                objectName: "classTrancheLine"
                                Layout.fillWidth: true
                                text: modelData
                                wrapMode: Text.Wrap
                                color: AppTheme.textPrimary
                            }
                        }
                    }
                }
            }
        }
    }
    PullToRefresh {
        target: list
        enabled: list.visible
        refreshing: screen.loading
        onRefresh: screen.fetchOverview()
    }
}
