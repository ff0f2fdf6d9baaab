#pragma once
// The icon font of every screen (Material Icons), loaded once, and its glyphs by name.
// QML: `Icons.family`, `Icons.available`, `Icons.glyph("link_off")`; the `Icon` component uses them.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace tavrin {

class IconFont : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Icons)
    QML_SINGLETON
    Q_PROPERTY(QString family READ family CONSTANT)
    Q_PROPERTY(bool available READ available CONSTANT)
public:
    explicit IconFont(QObject* parent = nullptr);

    // Where the font file is looked for, in order: the system's installed copy, the data folders of the
    // platform, then the app's own "fonts" folder beside the program ("data/fonts").
    static QStringList candidatePaths();
    // Loads the first candidate that the font database accepts; once per process.
    static bool ensureLoaded();

    QString family() const;
    bool available() const;
    // The glyph of an icon name as a one-character text; empty (and a warning) for an unknown name.
    Q_INVOKABLE QString glyph(const QString& name) const;
};

}  // namespace tavrin
