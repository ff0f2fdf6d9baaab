#pragma once
// Helpers for view tests: load the app's QML, find items, click them, and fail on QML warnings.
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>

namespace tavrin::test {

// Installs a message handler that records QML warnings; qmlWarnings() gives them.
void captureQmlWarnings();
QStringList& qmlWarnings();

// The app's QML engine set up as the entry point does (import path, Material style).
void prepareViewEngine(QQmlEngine& engine);

QQuickItem* findItem(QObject* root, const QString& objectName);
// Clicks the centre of an item in its window.
void clickItem(QQuickItem* item);
// Saves a picture of the window (for a person to look at); does nothing when TAVRIN_SCREENSHOT_DIR is unset.
void screenshot(QQuickWindow* window, const QString& name);

}  // namespace tavrin::test
