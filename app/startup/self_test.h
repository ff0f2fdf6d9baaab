#pragma once
// The checks of `--self-test`: every QML file of the app compiles and builds, the pages the app routes to
// exist, every icon name is one the icon font has, every interactive control reaches the accessibility bus
// with a name (and, when it takes clicks, a press action), every visible text reaches it with its text, and
// a disabled item reads as disabled there. Each check returns its problems as "file: problem" lines; none means it passes.
#include <QList>
#include <QPair>
#include <optional>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

class QObject;
class QQmlEngine;
class QQuickWindow;

namespace tavrin::selftest {

// The pages the self-test builds start their models, which read and write the app's stores. For the life of
// this object the app's data, config and cache folders (the preferences database among them) are a fresh
// temporary folder and the secure store is an empty one in memory, so the user's own preferences and keyring
// are never read or changed. Make it before anything opens a store.
class Sandbox {
public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;
    QString folder() const { return m_dir.path(); }
    bool ok() const { return m_dir.isValid(); }

private:
    QTemporaryDir m_dir;
    QList<QPair<QByteArray, std::optional<QByteArray>>> m_saved;
};

// Page files that are not part of the app (a route or tab that would show nothing).
QStringList missingPages(const QList<QUrl>& pages);

// Icon names written as text in a QML source (the `name` of an `Icon`, or any `iconName`, `icon`,
// `activeIcon` or `emptyIcon` binding; every quoted text of the expression, so both sides of a choice)
// that the icon font does not have.
QStringList unknownIconNamesInSource(const QString& file, const QString& qmlText);

// Walks a built object tree (items, and the popups declared in it): an `Icon` whose name the font does not
// have; an interactive control (button, field, check box, switch, combo box, slider, a MouseArea or
// TapHandler that handles clicks) that the accessibility bus does not see or sees without a name; a button
// (list rows, tabs and menu entries included) or an item clicked through a MouseArea or TapHandler whose
// press the bus does not offer; a visible text the bus does
// not carry (unless a control or a named button, row or text around it reads it, or it is marked
// `Accessible.ignored`); a disabled item that the bus reports enabled.
QStringList checkObjectTree(QObject* root, const QString& file);

// Compiles one QML file, builds it into `window` (a component with required properties is only compiled)
// and runs the checks above on it. `built` tells whether an object was made.
QStringList checkQmlFile(QQmlEngine& engine, QQuickWindow& window, const QUrl& url, bool* built = nullptr);

// The whole self-test over the given QML files and route pages; prints every problem to standard error and
// a summary to standard output. 0 when everything passes.
int run(QQmlEngine& engine, const QList<QUrl>& qmlFiles, const QList<QUrl>& pages);

}  // namespace tavrin::selftest
