// The floors of the first-frame and memory figures, reporting their first frame through the same probe as
// the app. Plain Qt Quick Controls in the app's style (Material, light), the app's window size; no logic, no
// stores, no app code.
//   floor_window                      the strict floor: one label
//   floor_window --screen signin      the fair floor of a returning user: the sign-in card (the same fields,
//                                     button, texts and colours as the app's sign-in screen)
//   floor_window --screen consent     the fair floor of a first launch: the same, with the consent card over it
//   floor_window --screen day --lessons "Class|Subject;Class|Subject" [--attendance]
//                                     the fair floor of the teacher's day: the side rail, the title bar and
//                                     one card per lesson with its action buttons (the attendance row too)
#include "first_frame_probe.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickStyle>
#include <memory>

namespace {

// Shows one of three QML documents, held below as string literals, in a real window and has
// FirstFrameProbe report the first frame when the environment asks for it. The command line picks
// the document and fills three context properties, floorConsent, floorLessons and floorAttendance,
// which the QML reads by bare name. A QML name and its setContextProperty call in main must
// therefore change together. Control runs one way: arguments, context properties, loading, arming
// the probe, event loop. The properties must be set before the load and the probe armed before the
// loop, or the first frame would lack its data or go unreported.
const QByteArray kLabel = QByteArrayLiteral(R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
ApplicationWindow {
    width: 1280; height: 720; visible: true; title: "floor"
    Material.theme: Material.Light
    Label { anchors.centerIn: parent; text: "Connexion" }
}
)");

// The sign-in card, and the consent card over it when floorConsent is true.
const QByteArray kSignIn = QByteArrayLiteral(R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
ApplicationWindow {
    width: 1280; height: 720; visible: true; title: "floor"
    color: "#F4F6FA"
    Material.theme: Material.Light
    Material.primary: "#1E3A8A"
    Material.accent: "#3B5FC0"

    component Field: TextField {
        Layout.fillWidth: true
        font.pixelSize: 14
        color: "#1F2937"
        leftPadding: 16; rightPadding: 16; topPadding: 24; bottomPadding: 10
        background: Rectangle {
            implicitWidth: 200; implicitHeight: 56
            radius: 12; color: "#F8FAFC"; border.width: 1; border.color: "#E2E6ED"
        }
        property alias label: labelText.text
        Text { id: labelText; x: 16; y: (56 - implicitHeight) / 2; font.pixelSize: 14; color: "#6B7280" }
    }

    Rectangle {
        anchors.fill: parent
        color: "#1E3A8A"
        ColumnLayout {
            width: Math.min(parent.width - 48, 450)
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(24, (parent.height - implicitHeight) / 2)
            spacing: 24
            Image {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 96; Layout.preferredHeight: 96
                source: "qrc:/floor/icone_app.png"
                fillMode: Image.PreserveAspectFit
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "TavrinApp"; color: "white"; font.pixelSize: 32; font.bold: true
            }
            Pane {
                Layout.fillWidth: true
                padding: 24
                background: Rectangle { color: "#F8FAFC"; radius: 16 }
                ColumnLayout {
                    anchors.left: parent.left; anchors.right: parent.right
                    spacing: 16
                    Label { text: "Bienvenue"; font.pixelSize: 24; font.bold: true; color: "#1E3A8A" }
                    Label { text: "Connectez-vous à votre espace"; color: "#475569" }
                    Field { label: "Code établissement" }
                    Field { label: "Matricule" }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        Field { label: "Mot de passe"; echoMode: TextInput.Password }
                        ToolButton {
                            text: "\ue8f4"  // visibility
                            font.family: "Material Icons"; font.pixelSize: 24
                            Material.foreground: "#1E3A8A"
                        }
                    }
                    Button {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 52
                        text: "Se connecter"
                        contentItem: Text {
                            text: parent.text; color: "white"
                            font.pixelSize: 14; font.weight: Font.DemiBold
                            horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter
                        }
                        background: Rectangle { radius: 12; color: "#1E3A8A" }
                    }
                    Label { Layout.alignment: Qt.AlignHCenter; text: "v1.0.0"; color: "#94A3B8"; font.pixelSize: 12 }
                }
            }
        }
    }

    Loader {
        anchors.fill: parent
        active: floorConsent
        sourceComponent: Rectangle {
            color: Qt.rgba(0, 0, 0, 0.54)
            Pane {
                id: card
                width: Math.min(600, parent.width - 32)
                anchors.horizontalCenter: parent.horizontalCenter
                y: Math.max(24, (parent.height - implicitHeight) / 2)
                padding: 24
                background: Rectangle { color: "white"; radius: 16 }
                ColumnLayout {
                    width: parent.width
                    spacing: 16
                    Image {
                        Layout.alignment: Qt.AlignHCenter
                        source: "qrc:/floor/icone_app.png"
                        sourceSize.width: 72; sourceSize.height: 72
                    }
                    Label {
                        Layout.fillWidth: true; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.WordWrap
                        text: "Politique de Confidentialité"
                        font.pixelSize: 20; font.weight: Font.DemiBold; color: "#1E3A8A"
                    }
                    Label {
                        Layout.fillWidth: true; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.WordWrap
                        text: "Tavrinapp OSTRA collecte et traite uniquement les données scolaires fournies par l'établissement (noms des élèves, notes, présences, informations des parents) dans le cadre d'un accord mutuel entre l'école et les familles. Ces données sont utilisées exclusivement pour la gestion interne de l'établissement et ne sont jamais partagées ni revendues à des tiers."
                        font.pixelSize: 14; color: "#1F2937"
                    }
                    Label {
                        Layout.alignment: Qt.AlignHCenter
                        text: "Lire la politique complète"
                        color: "#1565C0"; font.underline: true; font.pixelSize: 14
                    }
                    CheckBox {
                        id: tick
                        Layout.fillWidth: true
                        text: "J'ai lu et j'accepte la politique de confidentialité d'Tavrinapp OSTRA"
                        contentItem: Label {
                            leftPadding: tick.indicator.width + tick.spacing
                            text: tick.text; wrapMode: Text.WordWrap; verticalAlignment: Text.AlignVCenter
                        }
                    }
                    Button {
                        Layout.fillWidth: true
                        enabled: false
                        text: "Accepter et continuer"
                        contentItem: Text {
                            text: parent.text; color: "white"; opacity: 0.7
                            font.pixelSize: 14; font.weight: Font.DemiBold
                            horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter
                        }
                        background: Rectangle { implicitHeight: 48; radius: 12; color: "#9CA3AF" }
                    }
                }
            }
        }
    }
}
)");

// The teacher's day: the side rail, the title bar, one card per lesson (floorLessons: [[class, subject]]).
const QByteArray kDay = QByteArrayLiteral(R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
ApplicationWindow {
    width: 1280; height: 720; visible: true; title: "floor"
    color: "#F4F6FA"
    Material.theme: Material.Light

    component Action: Button {
        property string glyph
        property color accent
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        contentItem: Row {
            spacing: 6
            Text { text: glyph; font.family: "Material Icons"; font.pixelSize: 18; color: accent }
            Text { text: parent.parent.text; color: accent; font.pixelSize: 14; font.weight: Font.DemiBold }
        }
        background: Rectangle {
            implicitHeight: 44; radius: 10
            color: Qt.rgba(accent.r, accent.g, accent.b, 0.08)
            border.width: 1; border.color: Qt.rgba(accent.r, accent.g, accent.b, 0.35)
        }
    }

    Row {
        anchors.fill: parent
        Rectangle {
            width: 96; height: parent.height
            color: "#1E3A8A"
            Column {
                anchors.fill: parent; anchors.topMargin: 16; spacing: 8
                Image {
                    width: 96; height: 64
                    fillMode: Image.Pad
                    source: "qrc:/floor/icone_app.png"
                    sourceSize.width: 48; sourceSize.height: 48
                }
                Repeater {
                    model: [["\ue80c", "Classe"], ["\ue92d", "Action"], ["\ue873", "Notes"], ["\ue7ff", "Profil"]]
                    Column {
                        width: 96; height: 72; spacing: 4
                        Text {
                            width: parent.width; height: 32; horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            text: modelData[0]; font.family: "Material Icons"; font.pixelSize: 24
                            color: index === 1 ? "white" : "#B3C2E6"
                        }
                        Text {
                            width: parent.width; horizontalAlignment: Text.AlignHCenter
                            text: modelData[1]; color: index === 1 ? "white" : "#B3C2E6"
                            font.pixelSize: index === 1 ? 14 : 12
                            font.weight: index === 1 ? Font.DemiBold : Font.Normal
                        }
                    }
                }
            }
        }
        Page {
            width: parent.width - 96; height: parent.height
            background: Rectangle { color: "#F4F6FA" }
            header: Rectangle {
                height: 56; color: "#1E3A8A"
                Text {
                    x: 16; anchors.verticalCenter: parent.verticalCenter
                    text: "Actions"; color: "white"; font.pixelSize: 18; font.weight: Font.DemiBold
                }
            }
            ListView {
                anchors.fill: parent
                topMargin: 8; bottomMargin: 8
                model: floorLessons
                delegate: Item {
                    width: ListView.view.width
                    height: card.height + 16
                    Rectangle {
                        id: card
                        width: Math.min(parent.width - 32, 720)
                        x: (parent.width - width) / 2; y: 8
                        height: body.implicitHeight + 32
                        radius: 16; color: "white"; border.width: 1; border.color: "#E2E6ED"
                        Column {
                            id: body
                            x: 16; y: 16; width: parent.width - 32; spacing: 10
                            Row {
                                spacing: 8
                                Text { text: "\ue80c"; font.family: "Material Icons"; font.pixelSize: 24; color: "#1E3A8A" }
                                Label { text: modelData[0]; font.pixelSize: 16; font.weight: Font.DemiBold }
                            }
                            Label { text: modelData[1]; color: "#6B7280" }
                            RowLayout {
                                width: parent.width; spacing: 8
                                Action { text: "Devoir"; glyph: "\ue865"; accent: "#1E3A8A" }
                                Action { text: "Interrogation"; glyph: "\uf04c"; accent: "#92400E" }
                            }
                            RowLayout {
                                width: parent.width
                                Action { text: "Interro à venir"; glyph: "\ue616"; accent: "#673AB7" }
                            }
                            Rectangle { visible: floorAttendance; width: parent.width; height: 1; color: "#F1F5F9" }
                            RowLayout {
                                visible: floorAttendance
                                width: parent.width; spacing: 8
                                Action { text: "Absences"; glyph: "\ue510"; accent: "#991B1B" }
                                Action { text: "Retraits"; glyph: "\ue536"; accent: "#009688" }
                            }
                        }
                    }
                }
            }
        }
    }
}
)");

}  // namespace

// Returns 1 when the chosen document yields no usable window, otherwise the event loop's exit
// code. The locals' order matters as well as the calls': they are destroyed in reverse, so the
// engine goes first, then the probe, then the application object that both rely on.
int main(int argc, char** argv) {
    // Must exist before the QML engine and any window. It also takes the options Qt itself knows,
    // such as -platform, out of the argument list, so the loop below does not meet them.
    QGuiApplication app(argc, argv);
    // Has to come before any QML that imports QtQuick.Controls is loaded, since the style is fixed
    // from then on. The documents replace backgrounds and content items and set Material colours,
    // which relies on the controls really being Material ones.
    QQuickStyle::setStyle(QStringLiteral("Material"));
    // This default selects kLabel further down and also ends up in the probe's label, so a run
    // without options reports itself as floor-label.
    QString screen = QStringLiteral("label");
    // One entry per lesson, in command-line order. Left empty, the day screen still shows its rail
    // and title bar, with no cards in the list.
    QVariantList lessons;
    bool attendance = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        // The i + 1 test keeps ++i inside the list: a trailing --screen with no value matches no
        // branch and is ignored, as is any unknown option. The value is consumed here, so it is
        // not examined as an option itself. When --screen is given twice, the last one wins.
        if (args[i] == QLatin1String("--screen") && i + 1 < args.size()) screen = args[++i];
        else if (args[i] == QLatin1String("--attendance")) attendance = true;
        else if (args[i] == QLatin1String("--lessons") && i + 1 < args.size()) {
            // The range expression is evaluated once, so ++i advances by a single argument however
            // many lessons follow. Empty parts are skipped, so a doubled or trailing semicolon
            // adds no blank card: "6A|Maths;;5B|Physique;" gives two lessons. A second --lessons
            // adds to the list instead of replacing it.
            for (const QString& lesson : args[++i].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                // Empty parts are kept here, unlike in the split above, so that the position still
                // tells class from subject: "|Maths" gives an empty class and the subject Maths.
                const QStringList parts = lesson.split(QLatin1Char('|'));
                // value() returns an empty string past the end, so "5B" alone becomes ["5B", ""],
                // and a third part is dropped. Wrapping the pair in one QVariant keeps each lesson
                // a single nested entry, which the delegate reads as modelData[0] and
                // modelData[1]. Appended as two strings, it would make two rows.
                lessons.append(QVariant(QStringList{parts.value(0), parts.value(1)}));
            }
        }
    }
    // Declared before the engine so that it is destroyed after it. The engine deletes the window,
    // and with it the connections whose lambdas hold the probe's address. In the other order, a
    // late frame could call into a probe already gone.
    std::unique_ptr<tavrin::bench::FirstFrameProbe> probe;
    QQmlApplicationEngine engine;
    // True for "consent" alone. With "signin" the Loader stays inactive and the consent card is
    // not even created, so its cost stays out of the returning user's figure.
    engine.rootContext()->setContextProperty(QStringLiteral("floorConsent"), screen == QLatin1String("consent"));
    // The list reaches QML as an array, which ListView takes as its model, one delegate per entry.
    // The property holds its own copy, so lessons appended after this call would not appear.
    engine.rootContext()->setContextProperty(QStringLiteral("floorLessons"), lessons);
    // Bound to the visibility of the separator and the attendance buttons. When false, the Column
    // leaves them out and the card gets shorter, but the items are still created and count in the
    // memory figure.
    engine.rootContext()->setContextProperty(QStringLiteral("floorAttendance"), attendance);
    // "signin" and "consent" share kSignIn and differ by floorConsent. Any other name ends there
    // too, without the consent card, while the probe's label still carries the name as typed. Both
    // branches are constants of this file, so the reference stays valid and nothing is copied.
    const QByteArray& qml = screen == QLatin1String("day") ? kDay
                          : screen == QLatin1String("label") ? kLabel : kSignIn;
    // The object tree is built before this returns, which is why the root can be checked straight
    // away. The data comes with no file address of its own, so the documents name their images by
    // full qrc:/ paths.
    engine.loadData(qml);
    // A QML error leaves the list empty. Leaving here keeps a driver from waiting on an event loop
    // that has no window to draw.
    if (engine.rootObjects().isEmpty()) return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    // Covers a document whose root is not a window, for example an Item. The probe connects to the
    // window's signals in its constructor and needs a valid pointer.
    if (!window) return 1;
    // When off, the probe stays null and the window simply runs. TAVRIN_BENCH_QUIT,
    // TAVRIN_BENCH_SHOT and TAVRIN_BENCH_SMAPS then do nothing, because they are read inside the
    // probe.
    if (tavrin::bench::firstFrameProbeEnabled()) {
        // "--screen day" is reported as label=floor-day, which tells the floors apart in the
        // output. The event word keeps its default, first-frame, for every screen, the day
        // included.
        probe = std::make_unique<tavrin::bench::FirstFrameProbe>(window, QStringLiteral("floor-") + screen);
        // Nothing loads later in these documents, so the content is complete already and the probe
        // can be armed at once. The next scene synchronisation marks the frame, and the swap that
        // follows prints the line, once per process.
        probe->arm();
    }
    // Frames are drawn from here on. The loop ends when the window is closed, or after the report
    // if TAVRIN_BENCH_QUIT is 1. The probe queues its screenshot and quit to this loop, so they
    // run on the GUI thread after the line is printed.
    return app.exec();
}
