#pragma once
// A light haptic tap. The desktop platforms have no haptic device, so the platform step does nothing there;
// tests replace it to see which controls ask for a tap.
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace tavrin {

class AppHaptics {
public:
    // The tap of the action tiles: a light impact, not awaited.
    static void buttonTap();
    // A light impact through the platform; nothing on a platform without haptics.
    static void light();

    // Test control: replaces the platform step (an empty function restores it).
    static void setPlatformForTesting(std::function<void()> impact);
};

// QML face of AppHaptics: `AppHaptics.buttonTap()`.
class AppHapticsQml : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(AppHaptics)
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE void buttonTap() { AppHaptics::buttonTap(); }
};

}  // namespace tavrin
