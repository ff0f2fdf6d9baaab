#pragma once
// The role walks' driver: finds what a person sees in the app's window (controls by their accessible name,
// items by object name, texts on screen), clicks and types into them, waits on conditions, and takes
// screenshots. It knows nothing of the app's classes: it reads the window the way a person does.
#include <QAccessible>
#include <QPoint>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <QTest>
#include <functional>
#include <stdexcept>

namespace tavrin::walk {

// A step that did not happen: the walk stops with this message.
struct WalkFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Driver {
public:
    explicit Driver(QQuickWindow* window, QString shotPrefix);

    QQuickWindow* window() const { return m_window; }
    // Every item of the window's content (and its popups), in tree order, that a person can see.
    QList<QQuickItem*> visibleItems() const;
    // The visible control whose accessible name is `name` (the one drawn last, over the others; a label of
    // that text only when no other item has the name).
    QQuickItem* control(const QString& name) const;
    // The visible button (a menu entry, a choice of a list) whose text is `text` (the one drawn last).
    QQuickItem* withText(const QString& text) const;
    // The visible item of that object name (the one drawn last). "A/B" is the item B inside the item A (the
    // first A drawn: the first card of a list).
    QQuickItem* item(const QString& objectName) const;
    // Whether a visible text (a label's text, a control's accessible name or its text) contains `text`.
    bool shows(const QString& text) const;
    // Every text on screen, one a line (a failure's report).
    QString screenTexts() const;

    // Scrolls the list or page holding a matching item (shown, but out of view) towards it; false if none.
    bool reveal(const std::function<bool(QQuickItem*)>& matches);
    // Waits (events served) until `done` holds; false after `ms`.
    template <typename Done>
    static bool waitFor(Done done, int ms = 30000) {
        return QTest::qWaitFor(done, ms);
    }
    QQuickItem* waitControl(const QString& name);
    QQuickItem* waitItem(const QString& objectName);
    void waitShows(const QString& text);
    // Waits until no busy indicator is turning on screen.
    void waitIdle();
    void waitGone(const QString& text);

    // Draws one more frame; false when none came.
    bool nextFrame();
    // Waits until no page is moving in or out and the item stands still; false if it went away meanwhile.
    bool settle(QQuickItem* item);
    // The item `lookUp` finds (it waits for one), found again the same once it has settled and still in view.
    QQuickItem* settledOne(const std::function<QQuickItem*()>& lookUp, const QString& what);
    // Clicks the centre of the item once it has settled.
    void click(QQuickItem* item);
    // Presses the item through the accessibility bus (its "Press" action, as a screen reader or a switch
    // does) once it has settled; fails when the bus offers no press for it.
    void pressOnBus(QQuickItem* item);
    // Every item of the bus's tree under the window, as a screen reader walks it (children in order, hidden
    // ones left out): "role|name" per line, the role as Qt names it (QAccessible::Role).
    QStringList busTree() const;
    // Waits until the bus's tree has an item of that role whose name contains `text`.
    void waitOnBus(QAccessible::Role role, const QString& text);
    // Gives the field the focus by a click, empties it and types `text` key by key.
    void typeInto(QQuickItem* field, const QString& text);
    void key(Qt::Key key);
    // Opens the drop-down `combo`, waits until its menu is open and still, clicks its entry of text `text`
    // and waits until the drop-down shows it.
    void select(QQuickItem* combo, const QString& text);
    // $TAVRIN_SCREENSHOT_DIR (or /tmp/tavrin-walks)/<prefix>-NN-<name>.png; gives the path.
    QString screenshot(const QString& name);

    [[noreturn]] void fail(const QString& what);

private:
    QQuickWindow* m_window;
    QString m_prefix;
    int m_shots = 0;
};

}  // namespace tavrin::walk
