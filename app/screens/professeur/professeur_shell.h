#pragma once
// The teacher's home at "/professeur/home": four tabs, "Classe", "Action", "Notes" and "Profil", starting on
// the first. The shell owns the current index; every choice of the frame (rail, bar, swipe) sets it.
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace tavrin::professeur {

class ProfesseurShellState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    // The shared profile screen, once it is part of the app; empty until then (the tab shows a plain page).
    Q_PROPERTY(QUrl profileUrl READ profileUrl CONSTANT)

public:
    using QObject::QObject;
    static constexpr int kTabCount = 4;

    int currentIndex() const { return m_currentIndex; }
    // The tab handler of every role shell: stores the index it is given.
    Q_INVOKABLE void onTap(int index);

    static QUrl profileUrl();
    // A screen of the app's QML module by its path below the module (qrc:/qt/qml/Tavrin/...), or an empty
    // URL when that file is not part of the app.
    static QUrl moduleScreen(const QString& relativePath);

Q_SIGNALS:
    void currentIndexChanged();

private:
    int m_currentIndex = 0;
};

}  // namespace tavrin::professeur
