/*
 * Records Qt's QML warnings and lets a test find, click and photograph items. The handler appends
 * to the one list qmlWarnings() returns by reference, so callers read and clear that same list.
 * findItem() may give null, which clickItem() does not accept.
 */
#include "support/view_support.h"

#include <QDir>
#include <QQuickStyle>
#include <QTest>

namespace tavrin::test {

namespace {
QtMessageHandler s_previous = nullptr;
void handler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
    // Some messages carry no source file, so the text is searched too, as in "Main.qml:12: ...".
    const bool qml = (ctx.file && QString::fromUtf8(ctx.file).endsWith(QLatin1String(".qml"))) ||
                     msg.contains(QLatin1String(".qml:"));
    if (qml && type != QtDebugMsg && type != QtInfoMsg) qmlWarnings() << msg;
    if (s_previous) s_previous(type, ctx, msg);
}
}  // namespace

QStringList& qmlWarnings() {
    static QStringList list;
    return list;
}

void captureQmlWarnings() { s_previous = qInstallMessageHandler(handler); }

void prepareViewEngine(QQmlEngine& engine) {
    // The style is process-wide and must precede loading Controls; the import path belongs to each
    // engine.
    static bool styled = false;
    if (!styled) {
        styled = true;
        QQuickStyle::setStyle(QStringLiteral("Material"));
    }
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

QQuickItem* findItem(QObject* root, const QString& objectName) {
    if (!root) return nullptr;
    // A matching root that is no item gives null, without searching its children.
    if (root->objectName() == objectName) return qobject_cast<QQuickItem*>(root);
    if (auto* found = root->findChild<QQuickItem*>(objectName)) return found;
    if (auto* w = qobject_cast<QQuickWindow*>(root)) return findItem(w->contentItem(), objectName);
    return nullptr;
}

void clickItem(QQuickItem* item) {
    Q_ASSERT(item && item->window());
    // A 40x20 item is pressed at its own (20, 10), mapped to the scene.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(item->window(), Qt::LeftButton, {}, centre.toPoint());
}

void screenshot(QQuickWindow* window, const QString& name) {
    const QByteArray dir = qgetenv("TAVRIN_SCREENSHOT_DIR");
    if (dir.isEmpty() || !window) return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    window->grabWindow().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name + QStringLiteral(".png"));
}

}  // namespace tavrin::test
