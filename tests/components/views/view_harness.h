#pragma once
// Loads a QML window that imports the app's module, fails on any QML warning, and takes screenshots.
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <memory>

namespace tavrin::test {

class ViewHarness {
public:
    ViewHarness() {
        warnings().clear();
        s_previous = qInstallMessageHandler(&ViewHarness::handler);
        m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    }
    ~ViewHarness() {
        m_root.reset();
        qInstallMessageHandler(s_previous);
    }

    // Every warning QML or Qt Quick gave since the harness was made (a view test fails on any).
    static QStringList& warnings() {
        static QStringList list;
        return list;
    }

    QQuickWindow* load(const QByteArray& qml, const QVariantMap& initial = {}) {
        QQmlComponent component(&m_engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/viewtest/Window.qml")));
        if (component.isError()) {
            for (const auto& e : component.errors()) warnings().append(e.toString());
            return nullptr;
        }
        m_root.reset(component.createWithInitialProperties(initial));
        auto* window = qobject_cast<QQuickWindow*>(m_root.get());
        if (window && !QTest::qWaitForWindowExposed(window)) return nullptr;
        return window;
    }

    QObject* root() const { return m_root.get(); }
    QQmlEngine& engine() { return m_engine; }

    template <typename T = QQuickItem>
    T* find(const QString& objectName) const {
        return m_root ? m_root->findChild<T*>(objectName) : nullptr;
    }

    static QPoint centreOf(QQuickItem* item) {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

    // Saves the window's picture under /tmp for a look by eye.
    static void screenshot(QQuickWindow* window, const QString& name) {
        window->grabWindow().save(QStringLiteral("/tmp/tavrin-") + name + QStringLiteral(".png"));
    }

private:
    static void handler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
        if (type != QtDebugMsg && type != QtInfoMsg) warnings().append(msg);
        if (s_previous) s_previous(type, ctx, msg);
    }
    static inline QtMessageHandler s_previous = nullptr;
    QQmlEngine m_engine;
    std::unique_ptr<QObject> m_root;
};

}  // namespace tavrin::test

// Fails the running test when QML gave warnings.
#define TAVRIN_NO_QML_WARNINGS()                                                                    \
    do {                                                                                            \
        const QStringList w = tavrin::test::ViewHarness::warnings();                                \
        tavrin::test::ViewHarness::warnings().clear();                                              \
        if (!w.isEmpty()) QFAIL(qPrintable(QStringLiteral("QML warnings:\n") + w.join(u'\n')));     \
    } while (false)
