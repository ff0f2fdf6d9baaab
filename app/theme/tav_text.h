#pragma once
// `TavText`: the plain text item of every screen. Qt Quick 6.4 keeps a bare `Text` off the accessibility bus
// (only controls such as `Label` publish themselves), so a screen reader never hears it. A TavText is a `Text`
// that the bus sees as a static text named by its text (see components/accessible_items.h), at no cost while
// no screen reader listens: no attached object, no binding, one flag and one connection.
#include <QtQml/qqmlregistration.h>
#include <QtQuick/private/qquicktext_p.h>

namespace tavrin {

class TavText : public QQuickText {
    Q_OBJECT
    QML_NAMED_ELEMENT(TavText)

public:
    explicit TavText(QQuickItem* parent = nullptr);

    // What the bus reads as the item's name: its text, without markup when it is drawn as rich text.
    QString accessibleText() const;

private Q_SLOTS:
    void announceTextChange();
};

}  // namespace tavrin
