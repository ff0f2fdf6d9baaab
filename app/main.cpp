// The app's entry point, called by the hosts through the engine layer.
#include "app_main.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>

extern "C" TAVRIN_APP_EXPORT int tavrin_app_main(int argc, char** argv) {
    static int s_argc = argc;
    QGuiApplication app(s_argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Tavrin/Main.qml")));
    if (engine.rootObjects().isEmpty()) return 1;
    return app.exec();
}
