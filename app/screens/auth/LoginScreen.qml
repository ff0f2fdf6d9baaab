import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin

// The sign-in screen ("/auth/login"). Every rule lives in LoginScreenState; this file lays out and binds.
Page {
    id: root
    objectName: "loginScreen"
    property string routeTitle
    property string routePath

    // The screen's model; the router wires its navigateTo signal.
    readonly property alias loginModel: loginState

    LoginScreenState {
        id: loginState
        view: root
        onBlockedDialogRequested: blockedDialog.open()
        onLeaveRequested: {
            if (root.Window.window)
                root.Window.window.close()
        }
    }

    background: Rectangle { color: AppTheme.primary }

    // A back request: Escape, the keyboard's Back key or the mouse's back button.
    Shortcut {
        sequences: ["Esc", "Back"]
        context: Qt.WindowShortcut
        onActivated: loginState.handleBackPress()
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.BackButton
        onClicked: loginState.handleBackPress()
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 48)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ColumnLayout {
            id: column
            width: Math.min(scroller.width - 48, 450)
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(24, (scroller.height - implicitHeight) / 2)
            spacing: 24

            Image {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 96
                Layout.preferredHeight: 96
                source: "qrc:/assets/images/icone_app.png"
                fillMode: Image.PreserveAspectFit
                Accessible.ignored: true
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "TavrinApp"
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 32
                font.bold: true
            }

            Pane {
                id: card
                Layout.fillWidth: true
                padding: 24
                background: Rectangle { color: "#F8FAFC"; radius: 16 }

                ColumnLayout {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    spacing: 16

                    Label {
                        text: "Bienvenue"
                        textFormat: Text.PlainText
                        font.pixelSize: 24
                        font.bold: true
                        color: AppTheme.primary
                    }
                    Label {
                        text: "Connectez-vous à votre espace"
                        textFormat: Text.PlainText
                        color: "#475569"
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                    }

                    TavTextField {
                        id: schoolCodeField
                        objectName: "schoolCodeField"
                        Layout.fillWidth: true
                        label: "Code établissement"
                        text: loginState.schoolCode
                        inputMethodHints: Qt.ImhUppercaseOnly | Qt.ImhNoPredictiveText
                        onTextEdited: {
                            loginState.schoolCode = text
                            cursorPosition = length
                        }
                    }
                    TavTextField {
                        id: matriculeField
                        objectName: "matriculeField"
                        Layout.fillWidth: true
                        label: "Matricule"
                        text: loginState.matricule
                        inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                        onTextEdited: loginState.matricule = text
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        TavTextField {
                            id: passwordField
                            objectName: "passwordField"
                            Layout.fillWidth: true
                            label: "Mot de passe"
                            text: loginState.password
                            echoMode: loginState.passwordHidden ? TextInput.Password : TextInput.Normal
                            inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                            onTextEdited: loginState.password = text
                            onAccepted: loginState.handleLogin()
                        }
                        ToolButton {
                            objectName: "passwordVisibilityButton"
                            contentItem: Icon { name: loginState.passwordHidden ? "visibility" : "visibility_off" }
                            Accessible.name: loginState.passwordHidden ? "Afficher le mot de passe"
                                                                       : "Masquer le mot de passe"
                            onClicked: loginState.togglePasswordHidden()
                        }
                    }

                    TavFilledButton {
                        id: submitButton
                        objectName: "loginButton"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 52
                        enabled: loginState.canSubmit
                        text: loginState.busy ? "" : "Se connecter"
                        Accessible.name: "Se connecter"
                        onClicked: loginState.handleLogin()
                        BusyIndicator {
                            anchors.centerIn: parent
                            width: 24
                            height: 24
                            running: loginState.busy
                            visible: loginState.busy
                        }
                    }

                    Label {
                        objectName: "lockoutLabel"
                        visible: loginState.locked
                        Layout.fillWidth: true
                        text: loginState.lockoutText
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignHCenter
                        color: "#DC2626"
                    }

                    Label {
                        Layout.alignment: Qt.AlignHCenter
                        text: "v1.0.0"
                        textFormat: Text.PlainText
                        color: "#94A3B8"
                        font.pixelSize: 12
                    }
                }
            }
        }
    }

    // While busy, a dark veil with a spinner covers the screen and takes every click.
    Rectangle {
        objectName: "busyVeil"
        anchors.fill: parent
        visible: loginState.busy
        color: "#80000000"
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; hoverEnabled: true }
        BusyIndicator { anchors.centerIn: parent; running: parent.visible }
    }

    Dialog {
        id: blockedDialog
        objectName: "blockedDialog"
        title: loginState.blockedDialogTitle
        modal: true
        anchors.centerIn: Overlay.overlay
        width: Math.min(root.width - 48, 400)
        Label {
            width: parent.width
            text: loginState.blockedDialogText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            Button {
                objectName: "blockedDialogOk"
                text: "OK"
                Accessible.name: text
                flat: true
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
    }
}
