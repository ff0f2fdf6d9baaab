/*
 * Finds the icon font on disk, registers it with Qt and turns icon names into one-character
 * strings. The outcome sits in one process-wide state shared by all instances, which
 * ensureLoaded(), run by the constructor, fills on its first call.
 */
#include "theme/icon_font.h"

#include "theme/icon_codepoints.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QStandardPaths>
#include <QtDebug>

namespace tavrin {

namespace {
const char kFileName[] = "MaterialIcons-Regular.ttf";

struct Loaded {
    bool ok = false;
    QString family;
};

Loaded& loaded() {
    static Loaded state;
    return state;
}
}  // namespace

IconFont::IconFont(QObject* parent) : QObject(parent) { ensureLoaded(); }

QStringList IconFont::candidatePaths() {
    const QString rel = QStringLiteral("fonts/truetype/material-design-icons-iconfont/") + QLatin1String(kFileName);
    QStringList paths{QStringLiteral("/usr/share/") + rel};
    // Empty when nothing matches, and possibly the /usr/share path already listed, hence both
    // tests.
    const QString located = QStandardPaths::locate(QStandardPaths::GenericDataLocation, rel);
    if (!located.isEmpty() && !paths.contains(located)) paths.append(located);
    // applicationDirPath() needs an application object.
    if (QCoreApplication::instance()) {
        paths.append(QCoreApplication::applicationDirPath() + QStringLiteral("/data/fonts/") +
                     QLatin1String(kFileName));
    }
    return paths;
}

bool IconFont::ensureLoaded() {
    static bool tried = false;
    if (tried) return loaded().ok;
    // Set before the search so that a failure is remembered too: later calls return false without
    // searching or warning again.
    tried = true;
    for (const QString& path : candidatePaths()) {
        if (!QFile::exists(path)) continue;
        const int id = QFontDatabase::addApplicationFont(path);
        // A rejected file (-1) gives way to the next candidate.
        if (id < 0) continue;
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) continue;
        loaded() = {true, families.first()};
        return true;
    }
    qWarning("Icon font %s not found: icons are left blank", kFileName);
    return false;
}

QString IconFont::family() const { return loaded().family; }

bool IconFont::available() const { return loaded().ok; }

QString IconFont::glyph(const QString& name) const {
    // The temporary Latin-1 bytes live until this statement ends, so the pointer holds during the
    // call.
    const char16_t cp = iconCodepoint(name.toLatin1().constData());
    if (cp == 0) {
        // An empty name gives a blank without a warning.
        if (!name.isEmpty()) qWarning() << "Unknown icon name" << name;
        return QString();
    }
    if (!loaded().ok) return QString();  // no font: blank rather than a stray character
    return QString(QChar(cp));
}

}  // namespace tavrin
