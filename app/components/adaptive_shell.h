#pragma once
// What the shell's rail needs from the app's resources: the logo, when the app carries one.
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace tavrin {

class ShellAssets : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool logoAvailable READ logoAvailable CONSTANT)
    Q_PROPERTY(QUrl logoUrl READ logoUrl CONSTANT)
public:
    using QObject::QObject;
    static bool logoAvailable();
    static QUrl logoUrl();
};

}  // namespace tavrin
