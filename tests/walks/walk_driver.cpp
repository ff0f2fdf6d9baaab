#include "walk_driver.h"

#include <QAccessible>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace tavrin::walk {

namespace {

// Whether a person could see the item: visible, not transparent, of some size, its centre inside the window
// and inside every clipping item above it.
bool seen(QQuickItem* item) {
    if (!item->isVisible() || item->width() < 1 || item->height() < 1) return false;
    QQuickWindow* window = item->window();
    if (!window) return false;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    if (!QRectF(0, 0, window->width(), window->height()).contains(centre)) return false;
    for (QQuickItem* p = item; p; p = p->parentItem()) {
        if (p->opacity() <= 0.01) return false;
        if (p != item && p->clip() && !QRectF(0, 0, p->width(), p->height()).contains(p->mapFromScene(centre)))
            return false;
    }
    return true;
}

void collect(QQuickItem* item, QList<QQuickItem*>& out) {
    if (!item->isVisible()) return;
    if (seen(item)) out << item;
    for (QQuickItem* child : item->childItems()) collect(child, out);
}

QString accessibleName(QQuickItem* item) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(item);
    return iface ? iface->text(QAccessible::Name) : QString();
}

QString textOf(QQuickItem* item) {
    const QVariant text = item->property("text");
    return text.metaType().id() == QMetaType::QString ? text.toString() : QString();
}

// Whether `a` is `b`, inside it, or holds it.
bool related(QQuickItem* a, QQuickItem* b) {
    for (QQuickItem* p = a; p; p = p->parentItem())
        if (p == b) return true;
    for (QQuickItem* p = b; p; p = p->parentItem())
        if (p == a) return true;
    return false;
}

// Whether a mouse press was handed to an item (not only to the window), and to the clicked item or one of its
// own. Looked at when the press comes: the click may take the item away (a gate that goes once accepted).
struct PressWatch : QObject {
    explicit PressWatch(QQuickItem* target) : target(target) {}
    QPointer<QQuickItem> target;
    bool reachedItem = false;
    bool reachedTarget = false;
    QStringList offered;  // every item offered the press, top first
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress) {
            if (auto* item = qobject_cast<QQuickItem*>(o)) {
                reachedItem = true;
                if (target && related(item, target)) reachedTarget = true;
                offered << QString::fromLatin1(item->metaObject()->className()) + u' ' + item->objectName();
            }
        }
        return false;
    }
};

}  // namespace

Driver::Driver(QQuickWindow* window, QString shotPrefix) : m_window(window), m_prefix(std::move(shotPrefix)) {
    QAccessible::setActive(true);
}

void Driver::pressOnBus(QQuickItem* item) {
    QPointer<QQuickItem> guarded(item);
    if (!settle(item) || !guarded) fail(QStringLiteral("the item to press went away"));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(guarded);
    QAccessibleActionInterface* actions = iface ? iface->actionInterface() : nullptr;
    const QString press = QAccessibleActionInterface::pressAction();
    if (!actions || !actions->actionNames().contains(press))
        fail(QStringLiteral("the bus offers no press for \"%1\"").arg(iface ? iface->text(QAccessible::Name) : guarded->objectName()));
    // The toolkit's own texts are French: a screen reader reads the press by this name.
    if (actions->localizedActionName(press) != QLatin1String("Appuyer"))
        fail(QStringLiteral("the bus names the press \"%1\", not \"Appuyer\"").arg(actions->localizedActionName(press)));
    actions->doAction(press);
}

namespace {
void walkBus(QAccessibleInterface* iface, QStringList& out, int depth) {
    if (!iface || !iface->isValid() || depth > 64) return;
    if (iface->state().invisible) return;
    out << QString::number(int(iface->role())) + u'|' + iface->text(QAccessible::Name);
    for (int i = 0; i < iface->childCount(); ++i) walkBus(iface->child(i), out, depth + 1);
}
}  // namespace

QStringList Driver::busTree() const {
    QStringList out;
    if (m_window) walkBus(QAccessible::queryAccessibleInterface(m_window), out, 0);
    return out;
}

void Driver::waitOnBus(QAccessible::Role role, const QString& text) {
    const QString prefix = QString::number(int(role)) + u'|';
    const auto found = [&] {
        for (const QString& line : busTree())
            if (line.startsWith(prefix) && line.mid(prefix.size()).contains(text)) return true;
        return false;
    };
    if (!waitFor(found))
        fail(QStringLiteral("the bus never read \"%1\" (role %2); it reads:\n%3").arg(text).arg(int(role)).arg(busTree().join(u'\n')));
}

QList<QQuickItem*> Driver::visibleItems() const {
    QList<QQuickItem*> out;
    if (m_window) collect(m_window->contentItem(), out);
    return out;
}

QQuickItem* Driver::control(const QString& name) const {
    // A label reads out its text as its name: a control of that name (a box beside it) wins over the label.
    QQuickItem* found = nullptr;
    QQuickItem* label = nullptr;
    for (QQuickItem* item : visibleItems()) {
        if (!item->isEnabled() || accessibleName(item) != name) continue;
        (item->inherits("QQuickText") ? label : found) = item;
    }
    return found ? found : label;
}

QQuickItem* Driver::withText(const QString& text) const {
    QQuickItem* found = nullptr;
    for (QQuickItem* item : visibleItems())
        if (item->isEnabled() && textOf(item) == text && item->inherits("QQuickAbstractButton")) found = item;
    return found;
}

QQuickItem* Driver::item(const QString& objectName) const {
    const QStringList path = objectName.split(u'/');
    if (path.size() > 1) {
        QQuickItem* outer = nullptr;
        for (QQuickItem* item : visibleItems())
            if (!outer && item->objectName() == path.first()) outer = item;
        for (qsizetype i = 1; outer && i < path.size(); ++i) {
            QQuickItem* inner = nullptr;
            for (QQuickItem* item : visibleItems())
                if (item->objectName() == path.at(i) && item != outer && outer->isAncestorOf(item)) inner = item;
            outer = inner;
        }
        return outer;
    }
    QQuickItem* found = nullptr;
    for (QQuickItem* item : visibleItems())
        if (item->objectName() == objectName) found = item;
    return found;
}

bool Driver::shows(const QString& text) const {
    for (QQuickItem* item : visibleItems())
        if (textOf(item).contains(text) || accessibleName(item).contains(text)) return true;
    return false;
}

QString Driver::screenTexts() const {
    QStringList lines;
    for (QQuickItem* item : visibleItems()) {
        const QString name = accessibleName(item), text = textOf(item);
        if (name.isEmpty() && text.isEmpty() && item->objectName().isEmpty()) continue;
        lines << QStringLiteral("  [%1] %2 name=\"%3\" text=\"%4\"%5")
                     .arg(QString::fromLatin1(item->metaObject()->className()), item->objectName(), name, text,
                          item->isEnabled() ? QString() : QStringLiteral(" (disabled)"));
    }
    lines.removeDuplicates();
    return lines.join(u'\n');
}

bool Driver::reveal(const std::function<bool(QQuickItem*)>& matches) {
    // An item shown but scrolled out of its list or page: the list is scrolled until it is in view.
    QList<QQuickItem*> all;
    QList<QQuickItem*> pending{m_window->contentItem()};
    while (!pending.isEmpty()) {
        QQuickItem* i = pending.takeLast();
        if (!i->isVisible()) continue;
        all << i;
        pending << i->childItems();
    }
    for (QQuickItem* item : all) {
        if (!matches(item)) continue;
        for (QQuickItem* p = item->parentItem(); p; p = p->parentItem()) {
            if (!p->inherits("QQuickFlickable")) continue;
            QQuickItem* content = p->property("contentItem").value<QQuickItem*>();
            if (!content) break;
            const QPointF inContent = item->mapToItem(content, QPointF(0, item->height() / 2));
            const qreal maxY = qMax(0.0, p->property("contentHeight").toReal() - p->height());
            const qreal y = qBound(0.0, inContent.y() - p->height() / 2, maxY);
            p->setProperty("contentY", y + p->property("originY").toReal());
            return true;
        }
    }
    return false;
}

QQuickItem* Driver::waitControl(const QString& name) {
    QQuickItem* found = nullptr;
    if (!waitFor([&] {
            if ((found = control(name)) != nullptr) return true;
            reveal([&](QQuickItem* i) { return i->isEnabled() && accessibleName(i) == name; });
            return false;
        })) fail(QStringLiteral("no control named \"%1\"").arg(name));
    return found;
}

QQuickItem* Driver::waitItem(const QString& objectName) {
    QQuickItem* found = nullptr;
    if (!waitFor([&] {
            if ((found = item(objectName)) != nullptr) return true;
            const QString last = objectName.section(u'/', -1);
            reveal([&](QQuickItem* i) { return i->objectName() == last; });
            return false;
        })) fail(QStringLiteral("no item \"%1\" on screen").arg(objectName));
    return found;
}

void Driver::waitIdle() {
    const auto loading = [this] {
        for (QQuickItem* item : visibleItems())
            if (item->inherits("QQuickBusyIndicator") && item->property("running").toBool()) return true;
        return false;
    };
    if (!waitFor([&] { return !loading(); })) fail(QStringLiteral("the screen never finished loading"));
    nextFrame();
}

void Driver::waitShows(const QString& text) {
    if (!waitFor([&] { return shows(text); })) fail(QStringLiteral("the screen never showed \"%1\"").arg(text));
}

void Driver::waitGone(const QString& text) {
    if (!waitFor([&] { return !shows(text); })) fail(QStringLiteral("the screen still shows \"%1\"").arg(text));
}

bool Driver::nextFrame() {
    // frameSwapped comes from the render thread: a queued call may still arrive after this returns, so the
    // counter it touches is shared, never on this stack.
    auto frames = std::make_shared<int>(0);
    const auto c = QObject::connect(m_window, &QQuickWindow::frameSwapped, m_window, [frames] { ++*frames; },
                                    Qt::QueuedConnection);
    m_window->update();
    const bool drawn = waitFor([&] { return *frames > 0; }, 5000);
    QObject::disconnect(c);
    return drawn;
}

bool Driver::settle(QQuickItem* item) {
    // No page on its way in or out, and the item where it was on the frame before. False when the item went
    // away meanwhile.
    const QPointer<QQuickItem> kept(item);
    const auto stacksBusy = [this] {
        for (QObject* o : m_window->findChildren<QObject*>())
            if (o->inherits("QQuickStackView") && o->property("busy").toBool()) return true;
        return false;
    };
    if (!waitFor([&] { return !stacksBusy(); })) fail(QStringLiteral("a page transition never ended"));
    // No sheet, dialog or menu on its way in or out (while it moves, its modal shade takes every click). What
    // is moving, described, or empty when nothing is (the failure says which).
    const auto popupMoving = [this]() -> QString {
        for (QObject* o : m_window->findChildren<QObject*>()) {
            if (!o->inherits("QQuickPopup")) continue;
            const bool opened = o->property("opened").toBool();
            const bool visible = o->property("visible").toBool();
            const auto describe = [&](const char* how) {
                return QStringLiteral("%1 \"%2\" %3 (visible %4, opened %5)")
                    .arg(QString::fromUtf8(o->metaObject()->className()), o->objectName(), QString::fromUtf8(how))
                    .arg(visible)
                    .arg(opened);
            };
            if (visible != opened) return describe("on its way in");
            // On its way out a popup already reads as not visible; its item stays shown until the exit ends.
            auto* content = o->property("contentItem").value<QQuickItem*>();
            if (!opened && content && content->parentItem() && content->parentItem()->isVisible())
                return describe("on its way out");
        }
        // Popups of pages the window does not own as objects: their items in the overlay, while they fade or grow.
        for (QQuickItem* top : m_window->contentItem()->childItems()) {
            if (!top->inherits("QQuickOverlay")) continue;
            for (QQuickItem* popup : top->childItems())
                // Within a thousandth of its end is settled: a grow animation can stop a rounding away from 1.
                if (popup->isVisible() &&
                    ((popup->opacity() > 0.001 && popup->opacity() < 0.999) || std::abs(popup->scale() - 1.0) > 0.001))
                    return QStringLiteral("%1 \"%2\" in the overlay (opacity %3, scale %4)")
                        .arg(QString::fromUtf8(popup->metaObject()->className()), popup->objectName())
                        .arg(popup->opacity(), 0, 'g', 10)
                        .arg(popup->scale(), 0, 'g', 10);
        }
        return {};
    };
    if (!waitFor([&] { return popupMoving().isEmpty(); }))
        fail(QStringLiteral("a sheet or dialog never finished opening or closing: %1").arg(popupMoving()));
    // And none sliding: what stands in the overlay is where it was on the frame before.
    const auto overlayShape = [this] {
        QList<QRectF> shape;
        for (QQuickItem* top : m_window->contentItem()->childItems())
            if (top->inherits("QQuickOverlay"))
                for (QQuickItem* popup : top->childItems())
                    if (popup->isVisible()) shape << QRectF(popup->mapToScene(QPointF(0, 0)), popup->size());
        return shape;
    };
    QList<QRectF> shape = overlayShape();
    for (int i = 0; i < 200; ++i) {
        if (!nextFrame()) break;
        const QList<QRectF> now = overlayShape();
        if (now == shape) break;
        shape = now;
    }
    // No list or page around it still moving (a moving list takes the press for itself: a swipe between pages).
    const auto listMoving = [&kept] {
        if (!kept) return false;
        for (QQuickItem* p = kept->parentItem(); p; p = p->parentItem())
            if (p->inherits("QQuickFlickable") && (p->property("moving").toBool() || p->property("flicking").toBool() ||
                                                   p->property("dragging").toBool()))
                return true;
        return false;
    };
    if (!waitFor([&] { return !listMoving(); })) fail(QStringLiteral("a list never stopped moving"));
    if (!kept) return false;
    QPointF last = item->mapToScene(QPointF(0, 0));
    for (int i = 0; i < 100; ++i) {
        if (!nextFrame()) break;
        if (!kept) return false;
        const QPointF now = item->mapToScene(QPointF(0, 0));
        if (now == last) return true;
        last = now;
    }
    return kept != nullptr;
}

QQuickItem* Driver::settledOne(const std::function<QQuickItem*()>& lookUp, const QString& what) {
    // What a person would click once the screen has stopped moving: the look-up made again once the item found
    // first has settled (a page sliding out may hold an item of the same name for a moment).
    for (int attempt = 0; attempt < 50; ++attempt) {
        QQuickItem* found = lookUp();
        if (settle(found) && lookUp() == found && seen(found)) return found;
    }
    fail(QStringLiteral("\"%1\" never stood still on screen").arg(what));
}

void Driver::click(QQuickItem* item) {
    const QString what = item->objectName().isEmpty() ? accessibleName(item) : item->objectName();
    if (!settle(item)) fail(QStringLiteral("\"%1\" went away before it could be clicked").arg(what));
    const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    // As a hand does: the pointer comes over the item, then presses.
    QTest::mouseMove(m_window, centre);
    nextFrame();
    PressWatch watch(item);
    qApp->installEventFilter(&watch);
    QTest::mouseClick(m_window, Qt::LeftButton, {}, centre);
    qApp->removeEventFilter(&watch);
    if (!watch.reachedItem) {
        QStringList under;
        for (QQuickItem* i : visibleItems())
            if (i->contains(i->mapFromScene(QPointF(centre))))
                under << QString::fromLatin1(i->metaObject()->className()) + u' ' + i->objectName();
        fail(QStringLiteral("a click on \"%1\" at %2,%3 reached no item (under the pointer: %4)")
                 .arg(what).arg(centre.x()).arg(centre.y()).arg(under.join(u", ")));
    }
    if (!watch.reachedTarget)
        fail(QStringLiteral("a click on \"%1\" was taken over it by: %2").arg(what, watch.offered.join(u", ")));
}

void Driver::typeInto(QQuickItem* field, const QString& text) {
    click(field);
    if (!waitFor([&] { return field->hasActiveFocus(); }, 5000))
        fail(QStringLiteral("the field \"%1\" never took the focus").arg(field->objectName()));
    QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(m_window, Qt::Key_Delete);
    for (const QChar c : text) QTest::keyClick(m_window, c.toLatin1());
    if (!waitFor([&] { return textOf(field) == text; }, 5000))
        fail(QStringLiteral("the field \"%1\" reads \"%2\", not \"%3\"").arg(field->objectName(), textOf(field), text));
}

void Driver::key(Qt::Key key) { QTest::keyClick(m_window, key); }

void Driver::select(QQuickItem* combo, const QString& text) {
    auto* popup = combo->property("popup").value<QObject*>();
    if (!popup) fail(QStringLiteral("\"%1\" is not a drop-down").arg(combo->objectName()));
    click(combo);
    // The menu grows in: its entries move until it is open.
    if (!waitFor([&] { return popup->property("opened").toBool(); })) fail(QStringLiteral("the drop-down never opened"));
    auto* list = popup->property("contentItem").value<QQuickItem*>();
    if (!list) fail(QStringLiteral("the drop-down's menu has no list"));
    QQuickItem* entry = nullptr;
    const auto find = [&] {
        QList<QQuickItem*> shown;
        collect(list, shown);
        for (QQuickItem* i : shown)
            if (i->isEnabled() && textOf(i) == text && i->inherits("QQuickAbstractButton")) return i;
        return static_cast<QQuickItem*>(nullptr);
    };
    if (!waitFor([&] { return (entry = find()) != nullptr; }))
        fail(QStringLiteral("the drop-down has no entry \"%1\"").arg(text));
    click(entry);
    if (!waitFor([&] { return !popup->property("visible").toBool() && combo->property("currentText").toString() == text; }))
        fail(QStringLiteral("the drop-down shows \"%1\", not \"%2\"").arg(combo->property("currentText").toString(), text));
}

QString Driver::screenshot(const QString& name) {
    const QString dir = qEnvironmentVariableIsSet("TAVRIN_SCREENSHOT_DIR") ? qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR")
                                                                            : QStringLiteral("/tmp/tavrin-walks");
    QDir().mkpath(dir);
    const QString path = QStringLiteral("%1/%2-%3-%4.png").arg(dir, m_prefix).arg(++m_shots, 2, 10, QLatin1Char('0')).arg(name);
    m_window->grabWindow().save(path);
    return path;
}

void Driver::fail(const QString& what) {
    const QString shot = screenshot(QStringLiteral("failure"));
    throw WalkFailure((what + QStringLiteral("\nscreenshot: ") + shot + QStringLiteral("\non screen:\n") + screenTexts())
                          .toStdString());
}

}  // namespace tavrin::walk
