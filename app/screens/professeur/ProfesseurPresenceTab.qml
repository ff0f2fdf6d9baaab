import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import Tavrin

// The "Présence" page of the teacher's "Notes" tab: one card per homeroom class, the students of the expanded
// one, ticks and the class's validation. It only lays out and binds.
Item {
    id: page
    objectName: "professeurPresenceTab"
    ProfesseurPresenceTabState { id: presence; view: page }

    // The band, the cards and the students, built when the page is first shown (its model loads before).
    ShownContent {
        anchors.fill: parent
        sourceComponent: Component {
            Item {
                OfflineBanner {
                    id: banner
                    visible: presence.offline
                    height: visible ? implicitHeight : 0
                    lastUpdateText: presence.lastUpdateText
                }

                BusyIndicator {
                    objectName: "presenceSpinner"
                    anchors.centerIn: parent
                    running: visible
                    visible: presence.loading && presence.empty
                    Material.accent: AppTheme.primary
                }

                EmptyState {
                    objectName: "presenceEmptyState"
                    anchors.top: banner.bottom
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    visible: !presence.loading && presence.empty
                    icon: presence.emptyIcon
                    message: presence.emptyText
                }

                Rectangle {
                    id: band
                    anchors.top: banner.bottom
                    width: parent.width
                    height: visible ? 56 : 0
                    // The selector stays with the empty states too, so another term can be chosen.
                    visible: !(presence.loading && presence.empty)
                    color: "white"
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 16
                        anchors.rightMargin: 16
                        spacing: 8
                        Icon { name: "calendar_today"; size: 20; color: AppTheme.primary }
                        Label { text: "Période :" }
                        ComboBox {
                            objectName: "presenceTermSelector"
                            Layout.fillWidth: true
                            Accessible.name: "Période"
                            model: presence.terms
                            currentIndex: presence.terms.indexOf(presence.chosenTerm)
                            onActivated: index => presence.chooseTerm(presence.terms[index])
                        }
                    }
                    ProgressBar {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 3
                        visible: presence.loading && !presence.empty
                        indeterminate: true
                    }
                }

                ListView {
                    objectName: "presenceList"
                    anchors.top: band.bottom
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 12
                    visible: !presence.empty
                    clip: true
                    spacing: 0
                    model: presence.entries
                    delegate: Loader {
                        id: entry
                        required property string kind
                        required property string classId
                        required property string className
                        required property string chip
                        required property bool chipTicked
                        required property bool expanded
                        required property bool showSelectAll
                        required property bool showDeselectAll
                        required property bool showValidate
                        required property string validateLabel
                        required property string reportCardId
                        required property int number
                        required property string name
                        required property string status
                        required property bool ticked
                        required property bool selectable
                        width: ListView.view.width
                        sourceComponent: kind === "class" ? classCard : studentRow

                        Component {
                            id: classCard
                            Rectangle {
                                width: parent ? parent.width : 0
                                implicitHeight: cardColumn.implicitHeight + 16
                                color: "white"
                                radius: 12
                                border.color: AppTheme.border
                                ColumnLayout {
                                    id: cardColumn
                                    x: 12; y: 8
                                    width: parent.width - 24
                                    spacing: 8
                                    ItemDelegate {
                                        objectName: "classHeader"
                                        Layout.fillWidth: true
                                        Accessible.name: entry.className
                                        onClicked: presence.toggleExpanded(entry.classId)
                                        contentItem: RowLayout {
                                            spacing: 8
                                            Icon { name: "school"; size: 22; color: AppTheme.primary }
                                            PlainLabel { text: entry.className; font.bold: true; Layout.fillWidth: true; elide: Text.ElideRight }
                                            Rectangle {
                                                radius: 12
                                                color: entry.chipTicked ? "#D1FAE5" : AppTheme.paleBlue
                                                implicitWidth: chipText.implicitWidth + 16
                                                implicitHeight: chipText.implicitHeight + 8
                                                PlainLabel {
                                                    id: chipText
                                                    objectName: "classChip"
                                                    anchors.centerIn: parent
                                                    text: entry.chip
                                                    color: entry.chipTicked ? "#065F46" : AppTheme.primary
                                                    font.bold: entry.chipTicked
                                                }
                                            }
                                            Icon { name: entry.expanded ? "keyboard_arrow_up" : "keyboard_arrow_down"; size: 22 }
                                        }
                                    }
                                    RowLayout {
                                        visible: entry.showSelectAll
                                        spacing: 8
                                        TavTextButton { text: "Tout sélectionner"; onClicked: presence.selectAllInClass(entry.classId) }
                                        TavTextButton {
                                            visible: entry.showDeselectAll
                                            text: "Tout désélectionner"
                                            textColor: "#991B1B"
                                            onClicked: presence.deselectAllInClass(entry.classId)
                                        }
                                    }
                                    TavFilledButton {
                                        objectName: "validateButton"
                                        visible: entry.showValidate
                                        Layout.fillWidth: true
                                        enabled: !presence.loading
                                        text: "✓ " + entry.validateLabel
                                        Accessible.name: entry.validateLabel
                                        background: Rectangle { implicitHeight: 44; radius: 8; color: "#065F46"; opacity: parent.enabled ? 1 : 0.6 }
                                        onClicked: presence.validateSelectedStudents(entry.classId)
                                    }
                                    Rectangle { visible: entry.expanded; Layout.fillWidth: true; height: 1; color: AppTheme.border }
                                }
                            }
                        }
                        Component {
                            id: studentRow
                            NumberedStudentItem {
                                objectName: "presenceStudentRow"
                                index: entry.number - 1
                                studentName: entry.name
                                tappable: entry.selectable
                                onTapped: presence.toggleStudentSelection(entry.classId, entry.reportCardId, entry.selectable)
                                trailing: entry.status === "open" ? box : (entry.status === "validated" ? validated : none)
                                property Item box: CheckBox {
                                    objectName: "presenceCheckBox"
                                    checked: entry.ticked
                                    enabled: entry.selectable
                                    onClicked: presence.toggleStudentSelection(entry.classId, entry.reportCardId, entry.selectable)
                                }
                                property Item validated: Row {
                                    spacing: 4
                                    Icon { name: "check_circle"; size: 20; color: "#065F46" }
                                    Label { text: "Présence validée"; color: "#065F46" }
                                }
                                property Item none: Label { text: "Pas de bulletin"; color: AppTheme.textSecondary }
                            }
                        }
                    }
                }
            }
        }
    }
}
