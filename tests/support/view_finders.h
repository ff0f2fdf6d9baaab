#pragma once
// The finders the view tests share: items of a window's visual tree found by object name or by text, among
// the shown ones only (an item is shown when it and every item above it are visible, so a hidden branch is
// never searched), and a Flickable scrolled to one of them.
#include <QList>
#include <QPointF>
#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <algorithm>

namespace tavrin::test {

// The first visible item of `root`'s visual tree named `objectName`.
inline QQuickItem* findShown(QQuickItem* root, const QString& objectName) {
    if (!root || !root->isVisible()) return nullptr;
    if (root->objectName() == objectName) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findShown(child, objectName)) return found;
    return nullptr;
}

// The first visible item whose "text" is `text` and that can be clicked.
inline QQuickItem* findClickable(QQuickItem* root, const QString& text) {
    if (!root || !root->isVisible()) return nullptr;
    if (root->property("text").toString() == text && root->metaObject()->indexOfSignal("clicked()") >= 0) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findClickable(child, text)) return found;
    return nullptr;
}

// The first visible item whose "text" is `text`.
inline QQuickItem* findText(QQuickItem* root, const QString& text) {
    if (!root || !root->isVisible()) return nullptr;
    if (root->property("text").toString() == text) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findText(child, text)) return found;
    return nullptr;
}

// Whether a progress indicator still turns among the shown items of `root`'s tree.
inline bool anyBusy(QQuickItem* root) {
    if (!root || !root->isVisible()) return false;
    if (root->inherits("QQuickBusyIndicator") && root->property("running").toBool()) return true;
    for (QQuickItem* child : root->childItems())
        if (anyBusy(child)) return true;
    return false;
}

// The labels of a shell frame's navigation items, in order; false when an item's icon changes with its state.
inline QStringList itemLabels(QQuickItem* frame, bool* sameIcons) {
    QStringList labels;
    *sameIcons = true;
    for (const QVariant& item : frame->property("items").toList()) {
        const QVariantMap map = item.toMap();
        labels << map.value(QStringLiteral("label")).toString();
        if (map.value(QStringLiteral("icon")) != map.value(QStringLiteral("activeIcon"))) *sameIcons = false;
    }
    return labels;
}

// The texts of every visible item of `root`'s tree named `objectName`, in tree order.
inline void shownTexts(QQuickItem* root, const QString& objectName, QStringList& out) {
    if (!root || !root->isVisible()) return;
    if (root->objectName() == objectName) out << root->property("text").toString();
    for (QQuickItem* child : root->childItems()) shownTexts(child, objectName, out);
}

// Every visible item of `root`'s tree named `objectName`, in tree order.
inline void allShown(QQuickItem* root, const QString& objectName, QList<QQuickItem*>& out) {
    if (!root || !root->isVisible()) return;
    if (root->objectName() == objectName) out << root;
    for (QQuickItem* child : root->childItems()) allShown(child, objectName, out);
}

// The first object of type T declared in an item of `root`'s visual tree, shown or not (a screen's model is a
// direct child of its page).
template <typename T>
T* findDeclared(QQuickItem* root) {
    if (!root) return nullptr;
    if (auto* found = root->findChild<T*>(QString(), Qt::FindDirectChildrenOnly)) return found;
    for (QQuickItem* child : root->childItems())
        if (T* found = findDeclared<T>(child)) return found;
    return nullptr;
}

// Scrolls the Flickable that holds `item` so that the item is in view.
inline void scrollIntoView(QQuickItem* item) {
    for (QQuickItem* p = item ? item->parentItem() : nullptr; p; p = p->parentItem()) {
        if (!p->inherits("QQuickFlickable")) continue;
        QQuickItem* content = p->property("contentItem").value<QQuickItem*>();
        const qreal top = item->mapToItem(content, QPointF(0, 0)).y();
        const qreal maxY = std::max<qreal>(0, p->property("contentHeight").toReal() - p->height());
        p->setProperty("contentY", std::clamp<qreal>(top - 16, 0, maxY));
        return;
    }
}

}  // namespace tavrin::test
