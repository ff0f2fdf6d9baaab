#pragma once
// The view tests' harness: the app's QML engine set up as the entry point does, a window loaded from a QML
// text, items found and clicked, screenshots, and a record of every warning Qt gave (a view test fails on
// any).
#include <QPoint>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QVariantMap>
#include <memory>

namespace tavrin::test {

// Starts recording warnings and errors (not debug or info messages) for the rest of the process; later calls
// do nothing. qmlWarnings() gives what was recorded since it was last cleared.
void captureQmlWarnings();
QStringList& qmlWarnings();

// An engine set up as the entry point sets up its own (import path, Material style).
void prepareViewEngine(QQmlEngine& engine);

// The item of that object name: the root itself, one of its children, or one in a window's content.
QQuickItem* findItem(QObject* root, const QString& objectName);
// The centre of an item in its window's coordinates.
QPoint centreOf(QQuickItem* item);
// Clicks the centre of an item in its window.
void clickItem(QQuickItem* item);
// Saves a picture of the window for a person to look at: $TAVRIN_SCREENSHOT_DIR/<name>.png, or
// /tmp/tavrin-<name>.png when that variable is unset.
void screenshot(QQuickWindow* window, const QString& name);

// One window made from a QML text that imports the app's module; records warnings while it lives.
class ViewHarness {
public:
    ViewHarness();
    ~ViewHarness();
    ViewHarness(const ViewHarness&) = delete;
    ViewHarness& operator=(const ViewHarness&) = delete;

    // The window, exposed; nothing when the QML fails (its errors go to qmlWarnings()) or the root is no window.
    QQuickWindow* load(const QByteArray& qml, const QVariantMap& initial = {});

    QObject* root() const { return m_root.get(); }
    QQmlEngine& engine() { return m_engine; }

    template <typename T = QQuickItem>
    T* find(const QString& objectName) const {
        return m_root ? m_root->findChild<T*>(objectName) : nullptr;
    }

private:
    QQmlEngine m_engine;
    std::unique_ptr<QObject> m_root;
};

}  // namespace tavrin::test

// Fails the running test when Qt gave warnings since the last check; clears them.
#define TAVRIN_NO_QML_WARNINGS()                                                                    \
    do {                                                                                            \
        const QStringList w = tavrin::test::qmlWarnings();                                          \
        tavrin::test::qmlWarnings().clear();                                                        \
        if (!w.isEmpty()) QFAIL(qPrintable(QStringLiteral("QML warnings:\n") + w.join(u'\n')));     \
    } while (false)
