import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavrin

// The remembered accounts, centred and scrollable on the dark-blue page: the empty card, or the card with
// the list of accounts. Escape, the Back key and the mouse's back button are back requests.
Page {
    id: page
    objectName: "accountSelectionScreen"
    focus: true

    background: Rectangle {
        gradient: Gradient {
            GradientStop { position: 0; color: AppTheme.primary }
            GradientStop { position: 1; color: AppTheme.secondary }
        }
    }

    AccountSelectionScreenState {
        id: screenState
        view: page
        onLeaveApp: if (page.Window.window) page.Window.window.close()
    }

    Keys.onEscapePressed: screenState.requestBack()
    Keys.onBackPressed: screenState.requestBack()
    Component.onCompleted: forceActiveFocus()
    StackView.onActivated: forceActiveFocus()

    // A full-width button with an icon before its text.
    component IconFilledButton: TavFilledButton {
        id: button
        property string iconName
        Layout.fillWidth: true
        font.capitalization: Font.MixedCase
        contentItem: Item {
            implicitWidth: row.implicitWidth
            implicitHeight: row.implicitHeight
            Row {
                id: row
                anchors.centerIn: parent
                spacing: 8
                Icon { name: button.iconName; color: AppTheme.filledButtonText; size: 20 }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: button.text
                    font: button.font
                    color: AppTheme.filledButtonText
                    textFormat: Text.PlainText
                }
            }
        }
    }

    // The logo of the app and its name.
    component Brand: Row {
        id: brand
        property color nameColor: "white"
        property int logoSize: 56
        // On the dark-blue page the logo stands on a white tile.
        property bool framed: false
        spacing: 12
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: brand.logoSize + (brand.framed ? 16 : 0)
            height: width
            radius: brand.framed ? 20 : 0
            color: brand.framed ? "white" : "transparent"
            Image {
                anchors.centerIn: parent
                source: ShellAssets.logoUrl
                sourceSize.width: brand.logoSize
                sourceSize.height: brand.logoSize
                width: brand.logoSize
                height: brand.logoSize
                fillMode: Image.PreserveAspectFit
            }
        }
        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: "TavrinApp"
            color: brand.nameColor
            font.pixelSize: 26
            font.bold: true
        }
    }

    BusyIndicator {
        objectName: "accountsLoading"
        anchors.centerIn: parent
        running: screenState.loading
        visible: running
        Material.accent: "white"
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        visible: !screenState.loading
        contentWidth: width
        contentHeight: Math.max(height, content.height + 48)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Item {
            id: content
            width: Math.min(480, scroller.width - 32)
            height: screenState.hasAccounts ? listCard.height : emptyColumn.height
            x: (scroller.width - width) / 2
            y: Math.max(24, (scroller.height - height) / 2)

            // No remembered account.
            Column {
                id: emptyColumn
                objectName: "emptyAccounts"
                visible: !screenState.hasAccounts
                width: parent.width
                spacing: 24

                Brand { anchors.horizontalCenter: parent.horizontalCenter; logoSize: 64; framed: true }

                TavCard {
                    width: parent.width
                    height: emptyBody.implicitHeight + 48
                    ColumnLayout {
                        id: emptyBody
                        x: 24
                        y: 24
                        width: parent.width - 48
                        spacing: 16
                        Icon {
                            Layout.alignment: Qt.AlignHCenter
                            name: "person_off"
                            size: 56
                            color: AppTheme.textSecondary
                        }
                        PlainLabel {
                            Layout.fillWidth: true
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.WordWrap
                            text: "Aucun compte mémorisé"
                            font.pixelSize: 17
                            font.weight: Font.DemiBold
                        }
                        IconFilledButton {
                            objectName: "addAccount"
                            text: "Ajouter un compte"
                            iconName: "add"
                            enabled: !screenState.busy
                            onClicked: screenState.navigateToLogin()
                        }
                    }
                }
            }

            // The remembered accounts.
            TavCard {
                id: listCard
                objectName: "accountsCard"
                visible: screenState.hasAccounts
                width: parent.width
                height: listBody.implicitHeight + 48

                ColumnLayout {
                    id: listBody
                    x: 24
                    y: 24
                    width: parent.width - 48
                    spacing: 12

                    Brand {
                        Layout.alignment: Qt.AlignHCenter
                        nameColor: AppTheme.primary
                        logoSize: 48
                    }
                    PlainLabel {
                        Layout.fillWidth: true
                        Layout.topMargin: 4
                        horizontalAlignment: Text.AlignHCenter
                        text: "Comptes déjà connectés"
                        font.pixelSize: 19
                        font.weight: Font.DemiBold
                    }
                    PlainLabel {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        text: "Sélectionnez un compte pour continuer"
                        color: AppTheme.textSecondary
                    }

                    ListView {
                        id: accountList
                        objectName: "accountList"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 250
                        Layout.topMargin: 4
                        clip: true
                        spacing: 8
                        boundsBehavior: Flickable.StopAtBounds
                        model: screenState.accounts
                        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }

                        delegate: ItemDelegate {
                            id: row
                            required property int index
                            required property string fullName
                            required property string initials
                            required property string roleLabel
                            required property string schoolName
                            objectName: "account_" + index
                            width: ListView.view.width - 14
                            enabled: !screenState.busy
                            padding: 12
                            onClicked: screenState.selectAccount(index)
                            Accessible.name: fullName

                            background: Rectangle {
                                radius: 12
                                color: row.down ? "#E8EEFB" : row.hovered ? "#F8FAFC" : "white"
                                border.color: AppTheme.border
                                border.width: 1
                            }

                            contentItem: RowLayout {
                                spacing: 12
                                Rectangle {
                                    Layout.preferredWidth: 44
                                    Layout.preferredHeight: 44
                                    radius: 22
                                    color: AppTheme.primary
                                    Text {
                                        objectName: "accountInitials"
                                        anchors.centerIn: parent
                                        text: row.initials
                                        color: "white"
                                        font.pixelSize: 16
                                        font.bold: true
                                        textFormat: Text.PlainText
                                    }
                                }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 4
                                    PlainLabel {
                                        Layout.fillWidth: true
                                        text: row.fullName
                                        font.pixelSize: 15
                                        font.weight: Font.DemiBold
                                        elide: Text.ElideRight
                                    }
                                    Rectangle {
                                        objectName: "roleBadge"
                                        implicitWidth: badgeText.implicitWidth + 16
                                        implicitHeight: badgeText.implicitHeight + 6
                                        radius: 6
                                        color: AppTheme.paleBlue
                                        PlainLabel {
                                            id: badgeText
                                            anchors.centerIn: parent
                                            text: row.roleLabel
                                            color: AppTheme.primary
                                            font.pixelSize: 11
                                            font.weight: Font.DemiBold
                                        }
                                    }
                                    PlainLabel {
                                        Layout.fillWidth: true
                                        text: row.schoolName
                                        color: AppTheme.textSecondary
                                        font.pixelSize: 12
                                        elide: Text.ElideRight
                                    }
                                }
                                ToolButton {
                                    objectName: "deleteAccount"
                                    Layout.alignment: Qt.AlignVCenter
                                    Accessible.name: "Supprimer ce compte"
                                    ToolTip.visible: hovered
                                    ToolTip.delay: 500
                                    ToolTip.text: "Supprimer ce compte"
                                    contentItem: Icon { name: "delete_outline"; color: AppTheme.errorDark }
                                    onClicked: screenState.removeAccount(row.index)
                                }
                            }
                        }
                    }

                    IconFilledButton {
                        objectName: "addOtherAccount"
                        Layout.topMargin: 4
                        text: "Ajouter un autre compte"
                        iconName: "add"
                        enabled: !screenState.busy
                        onClicked: screenState.navigateToLogin()
                    }
                }
            }
        }
    }

    // The mouse's back button, wherever it is pressed; every other button passes through.
    MouseArea {
        anchors.fill: parent
        z: 10
        acceptedButtons: Qt.BackButton
        onClicked: screenState.requestBack()
    }

    TavConfirmDialog { question: screenState.removeQuestion }
}
