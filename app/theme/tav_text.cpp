#include "theme/tav_text.h"

#include <QAccessible>
#include <QtQuick/private/qquickaccessibleattached_p.h>
#include <QtQuick/private/qquickitem_p.h>

namespace tavrin {

TavText::TavText(QQuickItem* parent) : QQuickText(parent) {
    // On the bus as an item with accessible properties is (what making them would do), without making them.
    QQuickItemPrivate::get(this)->setAccessible();
    connect(this, &QQuickText::textChanged, this, &TavText::announceTextChange);
}

QString TavText::accessibleText() const {
    const QString t = text();
    if (textFormat() == QQuickText::PlainText || !t.contains(u'<')) return t;
    return QQuickAccessibleAttached::stripHtml(t);
}

void TavText::announceTextChange() {
    if (!QAccessible::isActive()) return;
    QAccessibleEvent ev(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&ev);
}

}  // namespace tavrin

#include "moc_tav_text.cpp"  // here, where the private headers it needs are seen
