// The floor of the first-frame and memory figures: a bare Qt Quick Controls window in the app's style
// (Material, light), the app's size, with one label, reporting its first frame through the same probe.
#include "first_frame_probe.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <memory>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    std::unique_ptr<tavrin::bench::FirstFrameProbe> probe;
    QQmlApplicationEngine engine;
    engine.loadData(QByteArrayLiteral(R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
ApplicationWindow {
    width: 1280; height: 720; visible: true; title: "floor"
    Material.theme: Material.Light
    Label { anchors.centerIn: parent; text: "Connexion" }
}
)"));
    if (engine.rootObjects().isEmpty()) return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (!window) return 1;
    if (tavrin::bench::firstFrameProbeEnabled()) {
        probe = std::make_unique<tavrin::bench::FirstFrameProbe>(window, QStringLiteral("floor"));
        probe->arm();
    }
    return app.exec();
}
