import QtQuick
import Tavrin
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The consent gate: a dark scrim over the whole app with the privacy card. Taps on the scrim do nothing.
// The scrim and the card exist only while the gate is shown (a returning user's start builds none of it).
Loader {
    id: gate
    anchors.fill: parent
    active: ConsentGateHostState.shown
    visible: active
    z: 1000

    sourceComponent: Item {
        Rectangle {
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, 0.54)
            MouseArea {
                anchors.fill: parent
                hoverEnabled: true
                onWheel: function(w) { w.accepted = true }
            }
        }

        Flickable {
            id: scroller
            anchors.fill: parent
            contentWidth: width
            contentHeight: Math.max(height, card.implicitHeight + 48)
            clip: true
            ScrollBar.vertical: ScrollBar {}

            Pane {
                id: card
                objectName: "consentCard"
                width: Math.min(600, scroller.width - 32)
                anchors.horizontalCenter: parent.horizontalCenter
                y: Math.max(24, (scroller.height - implicitHeight) / 2)
                padding: 24
                locale: Qt.locale("en_US")
                Material.elevation: 6
                background: Rectangle { color: "white"; radius: 16 }

                ColumnLayout {
                    width: parent.width
                    spacing: 16

                    Image {
                        Layout.alignment: Qt.AlignHCenter
                        source: "qrc:/assets/images/icone_app.png"
                        sourceSize.width: 72
                        sourceSize.height: 72
                        fillMode: Image.PreserveAspectFit
                    }
                    Label {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        text: "Politique de Confidentialité"
                        font.pixelSize: 20
                        font.weight: Font.DemiBold
                        color: AppTheme.primary
                    }
                    Label {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        text: "Tavrinapp OSTRA collecte et traite uniquement les données scolaires fournies par l'établissement (noms des élèves, notes, présences, informations des parents) dans le cadre d'un accord mutuel entre l'école et les familles. Ces données sont utilisées exclusivement pour la gestion interne de l'établissement et ne sont jamais partagées ni revendues à des tiers."
                        font.pixelSize: 14
                        color: AppTheme.textPrimary
                    }
                    Label {
                        objectName: "privacyLink"
                        Layout.alignment: Qt.AlignHCenter
                        text: "Lire la politique complète"
                        color: "#1565C0"
                        font.underline: true
                        font.pixelSize: 14
                        Accessible.role: Accessible.Link
                        Accessible.name: text
                        Accessible.onPressAction: ConsentGateHostState.openPrivacy()
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: ConsentGateHostState.openPrivacy()
                        }
                    }
                    CheckBox {
                        id: tickBox
                        objectName: "consentTick"
                        Accessible.name: text
                        Layout.fillWidth: true
                        checked: ConsentGateHostState.ticked
                        onToggled: ConsentGateHostState.ticked = checked
                        text: "J'ai lu et j'accepte la politique de confidentialité d'Tavrinapp OSTRA"
                        contentItem: Label {
                            leftPadding: tickBox.indicator.width + tickBox.spacing
                            text: tickBox.text
                            wrapMode: Text.WordWrap
                            verticalAlignment: Text.AlignVCenter
                        }
                    }
                    TavFilledButton {
                        objectName: "consentAccept"
                        Layout.fillWidth: true
                        text: "Accepter et continuer"
                        enabled: ConsentGateHostState.canAccept
                        onClicked: ConsentGateHostState.accept()
                    }
                }
            }
        }
    }
}
