import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tavrin

// "Suivi": the payments of a chosen day ("Par date") and the classes' payment state ("Par classe"). Every
// rule lives in CaissierSuiviScreenState; this view lays out and binds.
Page {
    id: page
    objectName: "caissierSuiviScreen"
    background: Rectangle {
        id: pageFloor
        color: AppTheme.background
    }

    CaissierSuiviScreenState {
        id: screen
        view: page
    }

    header: TavAppBar {
        title: "Suivi"
        implyBackButton: true
        bottomBar: tabs
    }

    TabBar {
        id: tabs
        objectName: "suiviTabs"
        currentIndex: pager.currentIndex
        onCurrentIndexChanged: pager.currentIndex = currentIndex
        LabelTab { objectName: "parDateTab"; label: "Par date" }
        LabelTab { objectName: "parClasseTab"; label: "Par classe" }
    }

    component LabelTab: TabButton {
        id: tab
        property string label
        Accessible.name: label
        contentItem: Text {
            text: tab.label
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: tab.checked ? AppTheme.primary : AppTheme.textSecondary
        }
    }

    TavConfirmDialog { objectName: "deleteConfirmDialog"; question: screen.confirmDialog }
    TavInfoDialog { objectName: "deleteRefusalDialog"; question: screen.refusalDialog }

    SwipeView {
        id: pager
        objectName: "suiviPager"
        anchors.fill: parent
        clip: true

        Item {
            ListView {
                id: dayList
                objectName: "dayPaymentList"
                anchors.fill: parent
                clip: true
                bottomMargin: 24
                boundsBehavior: Flickable.DragOverBounds
                model: screen.loading || screen.errorText !== "" ? null : screen.payments
                header: ListHeader {
                    spacing: 8
                    TavTableCalendar {
                        objectName: "suiviCalendar"
                        width: Math.min(parent.width - 16, 560)
                        anchors.horizontalCenter: parent.horizontalCenter
                        calendar: screen.calendar
                        cellMargin: 4
                        todayBorderWidth: 2
                    }
                    BusyIndicator {
                        objectName: "dayProgress"
                        anchors.horizontalCenter: parent.horizontalCenter
                        running: screen.loading
                        visible: running
                        Material.accent: AppTheme.primary
                    }
                    PlainLabel {
                        objectName: "dayError"
                        visible: !screen.loading && screen.errorText !== ""
                        width: parent.width - 48
                        anchors.horizontalCenter: parent.horizontalCenter
                        topPadding: 24
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: screen.errorText
                        color: AppTheme.errorDark
                    }
                    EmptyState {
                        objectName: "dayEmpty"
                        visible: !screen.loading && screen.errorText === "" && screen.payments.count === 0
                        width: parent.width
                        height: visible ? 200 : 0
                        message: "Aucun paiement pour cette date"
                        icon: "payments"
                    }
                }
                delegate: Item {
                    id: entry
                    required property int index
                    required property string studentName
                    required property string className
                    required property var lineTexts
                    required property var linePaid
                    width: ListView.view.width
                    height: card.height + 2 * AppTheme.cardMarginV
                    TavCard {
                        id: card
                        objectName: "dayPaymentCard"
                        backdrop: pageFloor.color
                        width: Math.min(entry.width - 2 * AppTheme.cardMarginH, 720)
                        height: content.implicitHeight + 28
                        x: (entry.width - width) / 2
                        y: AppTheme.cardMarginV
                        // Laid out by anchors and columns, without layouts: a card is made for the frame it
                        // scrolls into, so each item less is time saved there.
                        Column {
                            id: content
                            x: 16
                            y: 14
                            width: parent.width - 32
                            spacing: 6
                            Item {
                                width: parent.width
                                height: Math.max(names.implicitHeight, deleteButton.implicitHeight)
                                Column {
                                    id: names
                                    anchors.left: parent.left
                                    anchors.right: deleteButton.left
                                    anchors.rightMargin: 5
                                    anchors.verticalCenter: parent.verticalCenter
                                    PlainLabel {
                                        objectName: "dayStudentName"
                                        width: parent.width
                                        text: entry.studentName
                                        elide: Text.ElideRight
                                        font.pixelSize: 15
                                        font.weight: Font.Bold
                                        color: AppTheme.textPrimary
                                    }
                                    PlainLabel {
                                        visible: entry.className !== ""
                                        width: parent.width
                                        text: entry.className
                                        color: AppTheme.textSecondary
                                    }
                                }
                                ToolButton {
                                    id: deleteButton
                                    objectName: "deletePaymentsButton"
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    Accessible.name: "Supprimer les paiements du jour"
                                    contentItem: Icon {
                                        name: "delete"
                                        color: screen.canDelete ? "#D32F2F" : AppTheme.textSecondary
                                    }
                                    onClicked: screen.deletePayments(entry.index)
                                }
                            }
                            TavDivider { width: parent.width }
                            Repeater {
                                model: entry.lineTexts
                                Item {
                                    id: tranche
                                    required property int index
                                    required property string modelData
                                    width: content.width
                                    height: Math.max(18, line.implicitHeight)
                                    Icon {
                                        anchors.verticalCenter: parent.verticalCenter
                                        name: entry.linePaid[tranche.index] ? "check_circle" : "schedule"
                                        color: entry.linePaid[tranche.index] ? "#2E7D32" : "#EF6C00"
                                        size: 18
                                    }
                                    PlainLabel {
                                        id: line
                                        objectName: "dayTrancheLine"
                                        x: 26
                                        width: parent.width - 26
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: tranche.modelData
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
                target: dayList
                refreshing: screen.loading
                onRefresh: screen.reload()
            }
        }

        Loader {
            objectName: "parClasseLoader"
            active: SwipeView.isCurrentItem
            sourceComponent: CaissierSuiviParClasseTab {}
        }
    }
}
