import QtQuick
import QtQuick.Controls
import Tavrin

// The splash: the logo grows in with a slight overshoot, the name fades in after it, a small bar pulses
// below; after two seconds the page fades out and the model sends the user on.
Page {
    id: page
    objectName: "startupScreen"

    background: Rectangle {
        gradient: Gradient {
            GradientStop { position: 0; color: AppTheme.primary }
            GradientStop { position: 1; color: AppTheme.secondary }
        }
    }

    StartupScreenState {
        id: screenState
        view: page
    }

    // The logo runs once from the start; the loader bar goes back and forth while the page lives.
    property real logoScale: 0.5
    property real logoOpacity: 0
    property real textOpacity: 0
    property real loaderValue: 0

    ParallelAnimation {
        running: true
        NumberAnimation {
            target: page; property: "logoScale"; from: 0.5; to: 1
            duration: screenState.logoDurationMs; easing.type: Easing.OutBack; easing.overshoot: 1.2
        }
        NumberAnimation {
            target: page; property: "logoOpacity"; from: 0; to: 1
            duration: screenState.logoDurationMs * 0.6; easing.type: Easing.OutQuad
        }
        SequentialAnimation {
            PauseAnimation { duration: screenState.logoDurationMs * 0.4 }
            NumberAnimation {
                target: page; property: "textOpacity"; from: 0; to: 1
                duration: screenState.logoDurationMs * 0.6; easing.type: Easing.OutQuad
            }
        }
    }
    SequentialAnimation {
        running: true
        loops: Animation.Infinite
        NumberAnimation { target: page; property: "loaderValue"; from: 0; to: 1; duration: screenState.loaderDurationMs }
        NumberAnimation { target: page; property: "loaderValue"; from: 1; to: 0; duration: screenState.loaderDurationMs }
    }

    Item {
        id: content
        objectName: "startupContent"
        anchors.fill: parent
        opacity: screenState.isExiting ? 0 : 1
        Behavior on opacity { NumberAnimation { duration: screenState.exitFadeMs } }

        Column {
            anchors.centerIn: parent
            spacing: 20

            TavCard {
                id: logoCard
                anchors.horizontalCenter: parent.horizontalCenter
                width: 128
                height: 128
                radius: 28
                scale: page.logoScale
                opacity: page.logoOpacity

                Image {
                    id: logo
                    objectName: "startupLogo"
                    anchors.centerIn: parent
                    width: 96
                    height: 96
                    source: ShellAssets.logoUrl
                    sourceSize.width: 96
                    sourceSize.height: 96
                    fillMode: Image.PreserveAspectFit
                    visible: status === Image.Ready
                }
                Rectangle {
                    objectName: "startupLogoFallback"
                    anchors.centerIn: parent
                    width: 96
                    height: 96
                    radius: 16
                    color: AppTheme.primary
                    visible: logo.status !== Image.Ready
                    TavText {
                        anchors.centerIn: parent
                        text: "T"
                        color: "white"
                        font.pixelSize: 48
                        font.bold: true
                    }
                }
            }

            Column {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 6
                opacity: page.textOpacity

                Label {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "TavrinApp"
                    color: "white"
                    font.pixelSize: 32
                    font.bold: true
                }
                Label {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "OSTRA"
                    color: "#DCE3F5"
                    font.pixelSize: 16
                    font.letterSpacing: 6
                    font.weight: Font.DemiBold
                }
                Item { width: 1; height: 12 }
                Rectangle {
                    objectName: "startupLoader"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 56
                    height: 4
                    radius: 2
                    color: "white"
                    opacity: 0.3 + 0.7 * page.loaderValue
                }
            }
        }
    }
}
