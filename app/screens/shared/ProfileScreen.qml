import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavrin

// Who is signed in, and signing out. The last tab of every role shell: it fills the page area it is given.
// Below 720 wide the column scrolls; at 720 or more it does not, and the button sits at the bottom.
Page {
    id: page
    objectName: "profileScreen"
    readonly property bool wide: width >= screenState.wideLayoutWidth

    background: Rectangle { color: AppTheme.background }

    ProfileScreenState {
        id: screenState
        view: page
    }

    header: TavAppBar {
        objectName: "profileAppBar"
        visible: !screenState.loading && screenState.hasSession
        title: "Mon Profil"
        implyBackButton: true
    }

    // One row of information: a dark-blue icon, then the label over the value, both centred on the row. Placed
    // by anchors: a row layout built after its data had come kept the height of its first pass for the texts
    // and drew the icon below its place.
    component InfoRow: Item {
        id: info
        property string iconName
        property string label
        property string value
        implicitHeight: Math.max(infoIcon.height, infoTexts.implicitHeight)
        Icon {
            id: infoIcon
            anchors.verticalCenter: parent.verticalCenter
            name: info.iconName
            color: AppTheme.primary
        }
        ColumnLayout {
            id: infoTexts
            anchors.left: infoIcon.right
            anchors.leftMargin: 16
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            PlainLabel {
                text: info.label
                color: AppTheme.textSecondary
                font.pixelSize: 12
            }
            PlainLabel {
                Layout.fillWidth: true
                text: info.value
                font.pixelSize: 15
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
            }
        }
    }

    // The profile's content, built when the tab is first shown (the session is read before).
    ShownContent {
        anchors.fill: parent
        sourceComponent: Component {
            Item {
                BusyIndicator {
                    objectName: "profileLoading"
                    anchors.centerIn: parent
                    running: screenState.loading
                    visible: running
                    Material.accent: AppTheme.primary
                }

                PlainLabel {
                    objectName: "sessionMissing"
                    anchors.centerIn: parent
                    visible: !screenState.loading && !screenState.hasSession
                    text: "Session introuvable"
                    color: AppTheme.textSecondary
                    font.pixelSize: 16
                }

                Flickable {
                    id: scroller
                    objectName: "profileScroller"
                    anchors.fill: parent
                    visible: !screenState.loading && screenState.hasSession
                    interactive: !page.wide
                    contentWidth: width
                    contentHeight: page.wide ? height : column.implicitHeight + 48
                    boundsBehavior: Flickable.StopAtBounds
                    clip: true
                    ScrollBar.vertical: ScrollBar { visible: !page.wide }

                    ColumnLayout {
                        id: column
                        width: Math.min(560, scroller.width - 32)
                        height: page.wide ? scroller.height - 48 : implicitHeight
                        x: (scroller.width - width) / 2
                        y: 24
                        spacing: 16

                        Rectangle {
                            objectName: "profileAvatar"
                            Layout.alignment: Qt.AlignHCenter
                            Layout.preferredWidth: 104
                            Layout.preferredHeight: 104
                            radius: 52
                            color: AppTheme.primary
                            TavText {
                                objectName: "profileInitials"
                                anchors.centerIn: parent
                                text: screenState.initials
                                color: "white"
                                font.pixelSize: 38
                                font.bold: true
                                textFormat: Text.PlainText
                            }
                        }
                        PlainLabel {
                            objectName: "profileName"
                            Layout.fillWidth: true
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            text: screenState.fullName
                            font.pixelSize: 22
                            font.weight: Font.DemiBold
                        }
                        Rectangle {
                            objectName: "profileRoleBadge"
                            Layout.alignment: Qt.AlignHCenter
                            implicitWidth: roleText.implicitWidth + 24
                            implicitHeight: roleText.implicitHeight + 10
                            radius: 8
                            color: AppTheme.paleBlue
                            PlainLabel {
                                id: roleText
                                anchors.centerIn: parent
                                text: screenState.roleLabel
                                color: AppTheme.primary
                                font.pixelSize: 13
                                font.weight: Font.DemiBold
                            }
                        }

                        TavCard {
                            Layout.fillWidth: true
                            Layout.topMargin: 8
                            Layout.preferredHeight: rows.implicitHeight + 40
                            ColumnLayout {
                                id: rows
                                x: 20
                                y: 20
                                width: parent.width - 40
                                spacing: 16
                                InfoRow {
                                    objectName: "schoolRow"
                                    Layout.fillWidth: true
                                    iconName: "school"
                                    label: "École"
                                    value: screenState.schoolName
                                }
                                InfoRow {
                                    objectName: "matriculeRow"
                                    Layout.fillWidth: true
                                    visible: screenState.showMatricule
                                    iconName: "badge"
                                    label: "Matricule"
                                    value: screenState.matricule
                                }
                            }
                        }

                        // At 720 or more: the flexible space that puts the button at the bottom of the page.
                        Item { Layout.fillHeight: page.wide; Layout.preferredHeight: page.wide ? 0 : 8 }

                        Button {
                            id: logoutButton
                            objectName: "logoutButton"
                            Accessible.name: "Se déconnecter"
                            Layout.fillWidth: true
                            enabled: !screenState.busy
                            hoverEnabled: true
                            topPadding: 14
                            bottomPadding: 14
                            onClicked: screenState.logout()
                            contentItem: Item {
                                implicitWidth: logoutRow.implicitWidth
                                implicitHeight: logoutRow.implicitHeight
                                Row {
                                    id: logoutRow
                                    anchors.centerIn: parent
                                    spacing: 8
                                    Icon { name: "logout"; color: "white"; size: 20 }
                                    Text {
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: "Se déconnecter"
                                        color: "white"
                                        font.pixelSize: AppTheme.buttonTextSize
                                        font.weight: AppTheme.buttonTextWeight
                                    }
                                }
                            }
                            background: Rectangle {
                                implicitHeight: 48
                                radius: AppTheme.buttonRadius
                                color: AppTheme.errorDark
                                opacity: logoutButton.enabled ? (logoutButton.down ? 0.8 : logoutButton.hovered ? 0.9 : 1) : 0.6
                            }
                        }
                    }
                }
            }
        }
    }
}
