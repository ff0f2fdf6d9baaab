#include "support/view_harness.h"

#include <QDir>
#include <QQmlComponent>
#include <QQuickStyle>

namespace tavrin::test {

namespace {
QtMessageHandler s_previous = nullptr;
bool s_capturing = false;
// Qt 6.4's list view, when rows are removed while a delegate for a cache-buffer row is still being built
// off-frame (which only happens on a slow frame), cancels that build with its old index and warns; the
// build is dropped either way. It says nothing about our QML, so it does not count as a warning of ours.
bool isToolkitNoise(const QString& msg) {
    return msg.startsWith(QLatin1String("DelegateModel::cancel: index out range"));
}
void handler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
    if (type != QtDebugMsg && type != QtInfoMsg && !isToolkitNoise(msg)) qmlWarnings() << msg;
    if (s_previous) s_previous(type, ctx, msg);
}
}  // namespace

QStringList& qmlWarnings() {
    static QStringList list;
    return list;
}

void captureQmlWarnings() {
    if (s_capturing) return;
    s_capturing = true;
    s_previous = qInstallMessageHandler(handler);
}

void prepareViewEngine(QQmlEngine& engine) {
    static bool styled = false;
    if (!styled) {
        styled = true;
        QQuickStyle::setStyle(QStringLiteral("Material"));
    }
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

QQuickItem* findItem(QObject* root, const QString& objectName) {
    if (!root) return nullptr;
    if (root->objectName() == objectName) return qobject_cast<QQuickItem*>(root);
    if (auto* found = root->findChild<QQuickItem*>(objectName)) return found;
    if (auto* w = qobject_cast<QQuickWindow*>(root)) return findItem(w->contentItem(), objectName);
    return nullptr;
}

QPoint centreOf(QQuickItem* item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

void clickItem(QQuickItem* item) {
    Q_ASSERT(item && item->window());
    QTest::mouseClick(item->window(), Qt::LeftButton, {}, centreOf(item));
}

void screenshot(QQuickWindow* window, const QString& name) {
    if (!window) return;
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    if (dir.isEmpty()) {
        window->grabWindow().save(QStringLiteral("/tmp/tavrin-") + name + QStringLiteral(".png"));
        return;
    }
    QDir().mkpath(dir);
    window->grabWindow().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

ViewHarness::ViewHarness() {
    captureQmlWarnings();
    prepareViewEngine(m_engine);
}

ViewHarness::~ViewHarness() { m_root.reset(); }

QQuickWindow* ViewHarness::load(const QByteArray& qml, const QVariantMap& initial) {
    QQmlComponent component(&m_engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/viewtest/Window.qml")));
    if (component.isError()) {
        for (const auto& e : component.errors()) qmlWarnings().append(e.toString());
        return nullptr;
    }
    m_root.reset(component.createWithInitialProperties(initial));
    auto* window = qobject_cast<QQuickWindow*>(m_root.get());
    if (window && !QTest::qWaitForWindowExposed(window)) return nullptr;
    return window;
}

}  // namespace tavrin::test
