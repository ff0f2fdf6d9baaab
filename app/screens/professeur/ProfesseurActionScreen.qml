import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavrin

// The teacher's "Action" tab: refusal bands, the offline band, then today's lessons, one card each.
// Every rule lives in ProfesseurActionScreenState; this view only lays out and binds.
Page {
    id: page
    objectName: "professeurActionScreen"
    background: Rectangle { color: AppTheme.background }
    // The title bar, built when the tab is first shown.
    header: ShownContent {
        sourceComponent: Component {
            TavAppBar {
                title: "Actions"
                implyBackButton: false
            }
        }
    }

    ProfesseurActionScreenState {
        id: screen
        view: page
    }

    // The five recording forms: the model opens one (and owns its model); the view shows it over the page.
    readonly property list<Component> forms: [homeworkForm, testForm, upcomingForm, absenceForm, pickupForm]
    Component { id: homeworkForm; ProfesseurHomeworkSheet {} }
    Component { id: testForm; ProfesseurTestDialog {} }
    Component { id: upcomingForm; ProfesseurUpcomingInterrogationSheet {} }
    Component { id: absenceForm; ProfesseurAbsenceSheet {} }
    Component { id: pickupForm; ProfesseurPickupSheet {} }
    Connections {
        target: screen
        function onFormOpened(form, kind) { page.forms[kind].createObject(page, { form: form }) }
    }

    // The banners and the lesson cards, built when the tab is first shown (the day loads before that).
    ShownContent {
        anchors.fill: parent
        sourceComponent: Component {
            ColumnLayout {
                anchors.fill: parent
                spacing: 0

                RefusalBanner {
                    objectName: "sundayBanner"
                    visible: screen.showSundayBanner
                    text: screen.sundayBannerText
                    Layout.fillWidth: true
                    Layout.margins: 12
                }
                RefusalBanner {
                    objectName: "pedagogicBanner"
                    visible: screen.showPedagogicBanner
                    text: screen.pedagogicBannerText
                    Layout.fillWidth: true
                    Layout.margins: 12
                }
                OfflineBanner {
                    objectName: "offlineBanner"
                    visible: screen.offline
                    lastUpdateText: screen.lastUpdateText
                    Layout.fillWidth: true
                }

                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    BusyIndicator {
                        objectName: "lessonsProgress"
                        anchors.centerIn: parent
                        running: screen.loading
                        visible: running
                        Material.accent: AppTheme.primary
                    }

                    ListView {
                        id: lessons
                        objectName: "lessonList"
                        anchors.fill: parent
                        visible: !screen.loading && count > 0
                        clip: true
                        topMargin: 8
                        bottomMargin: 8
                        model: screen.lessonCards
                        delegate: Item {
                            id: entry
                            required property int index
                            required property string className
                            required property string subjectName
                            width: ListView.view.width
                            height: card.height + 2 * AppTheme.cardMarginV

                            TavCard {
                                id: card
                                objectName: "lessonCard_" + entry.index
                                width: Math.min(entry.width - 2 * AppTheme.cardMarginH, 720)
                                x: (entry.width - width) / 2
                                y: AppTheme.cardMarginV
                                padding: 16

                                Column {
                                    width: card.width - 2 * card.padding
                                    spacing: 10

                                    Row {
                                        spacing: 8
                                        Icon {
                                            anchors.verticalCenter: parent.verticalCenter
                                            name: "school"
                                            color: AppTheme.primary
                                        }
                                        PlainLabel {
                                            objectName: "lessonClassName"
                                            anchors.verticalCenter: parent.verticalCenter
                                            text: entry.className
                                            font.pixelSize: 16
                                            font.weight: Font.DemiBold
                                        }
                                    }
                                    PlainLabel {
                                        objectName: "lessonSubjectName"
                                        text: entry.subjectName
                                        color: AppTheme.textSecondary
                                    }
                                    RowLayout {
                                        width: parent.width
                                        spacing: 8
                                        ProfesseurLessonButton {
                                            objectName: "devoirButton"
                                            Layout.fillWidth: true
                                            Layout.preferredWidth: 1
                                            text: "Devoir"
                                            iconName: "book"
                                            accent: "#1E3A8A"
                                            enabled: screen.actionsEnabled
                                            onClicked: screen.openHomeworkBottomSheet(entry.index)
                                        }
                                        ProfesseurLessonButton {
                                            objectName: "interrogationButton"
                                            Layout.fillWidth: true
                                            Layout.preferredWidth: 1
                                            text: "Interrogation"
                                            iconName: "quiz"
                                            accent: "#92400E"
                                            enabled: screen.actionsEnabled
                                            onClicked: screen.openTestDialog(entry.index)
                                        }
                                    }
                                    ProfesseurLessonButton {
                                        objectName: "interroAVenirButton"
                                        width: parent.width
                                        text: "Interro à venir"
                                        iconName: "event_note"
                                        accent: "#673AB7"
                                        enabled: screen.actionsEnabled
                                        onClicked: screen.openUpcomingInterrogationBottomSheet(entry.index)
                                    }
                                    TavDivider {
                                        visible: screen.showAttendanceActions
                                        width: parent.width
                                    }
                                    RowLayout {
                                        objectName: "attendanceActions"
                                        visible: screen.showAttendanceActions
                                        width: parent.width
                                        spacing: 8
                                        ProfesseurLessonButton {
                                            objectName: "absencesButton"
                                            Layout.fillWidth: true
                                            Layout.preferredWidth: 1
                                            text: "Absences"
                                            iconName: "person_off"
                                            accent: "#991B1B"
                                            enabled: screen.actionsEnabled
                                            onClicked: screen.openAbsenceBottomSheet(entry.index)
                                        }
                                        ProfesseurLessonButton {
                                            objectName: "retraitsButton"
                                            Layout.fillWidth: true
                                            Layout.preferredWidth: 1
                                            text: "Retraits"
                                            iconName: "directions_walk"
                                            accent: "#009688"
                                            enabled: screen.actionsEnabled
                                            onClicked: screen.openPickupBottomSheet(entry.index)
                                        }
                                    }
                                }
                            }
                        }
                    }

                    EmptyState {
                        objectName: "lessonsEmpty"
                        anchors.fill: parent
                        visible: !screen.loading && lessons.count === 0
                        message: screen.emptyMessage
                        icon: screen.emptyIcon
                        iconSize: 64
                    }
                }
            }
        }
    }
}
