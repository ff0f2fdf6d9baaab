#include "components/accessible_items.h"

#include "theme/tav_text.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qquickaccessibleattached_p.h>
#include <QtQuick/private/qquickitem_p.h>
#include <QtQuick/private/qquicktextinput_p.h>

namespace tavrin::a11y {

QString maskedText(qsizetype length) { return QString(length, QChar(0x2022)); }

namespace {

void (*s_sink)(QAccessibleEvent*) = nullptr;

// The field whose text the bus must not read: a text input that does not show what was typed.
QQuickTextInput* hiddenInput(QObject* o) {
    auto* input = qobject_cast<QQuickTextInput*>(o);
    return input && input->echoMode() != QQuickTextInput::Normal ? input : nullptr;
}

QString shownToBus(const QQuickTextInput* input, const QString& text) {
    return input->echoMode() == QQuickTextInput::NoEcho ? QString() : maskedText(text.size());
}

bool isButton(const QObject* o) { return o->inherits("QQuickAbstractButton"); }

// A button pressed as its keyboard activation presses it: Space down, then up.
void pressLikeTheKeyboard(QQuickItem* item) {
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(item, &down);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(item, &up);
}

class AccessibleItem : public QAccessibleQuickItem {
public:
    using QAccessibleQuickItem::QAccessibleQuickItem;

    QAccessible::Role role() const override {
        if (qobject_cast<const TavText*>(item())) {
            const QQuickAccessibleAttached* attached = QQuickAccessibleAttached::attachedProperties(item());
            if (!attached || attached->role() == QAccessible::NoRole) return QAccessible::StaticText;
        }
        return QAccessibleQuickItem::role();
    }

    QAccessible::State state() const override {
        QAccessible::State st = QAccessibleQuickItem::state();
        QQuickItem* it = item();
        if (!QQuickAccessibleAttached::attachedProperties(it)) {
            // Qt's item gives no state at all without accessible properties; what it would say of visibility.
            if (!it->window() || !it->window()->isVisible() || !it->isVisible() || qFuzzyIsNull(it->opacity()))
                st.invisible = true;
        }
        if (!it->isEnabled()) st.disabled = true;
        if (hiddenInput(it)) st.passwordEdit = true;
        return st;
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) {
            if (const QQuickTextInput* input = hiddenInput(item())) return shownToBus(input, input->text());
        }
        if (t == QAccessible::Name) {
            if (const auto* text = qobject_cast<const TavText*>(item())) {
                const QQuickAccessibleAttached* attached = QQuickAccessibleAttached::attachedProperties(item());
                if (!attached || attached->name().isEmpty()) return text->accessibleText();
            }
        }
        return QAccessibleQuickItem::text(t);
    }

    QString text(int startOffset, int endOffset) const override {
        if (const QQuickTextInput* input = hiddenInput(item()))
            return shownToBus(input, input->text()).mid(startOffset, endOffset - startOffset);
        return QAccessibleQuickItem::text(startOffset, endOffset);
    }

    int characterCount() const override {
        if (const QQuickTextInput* input = hiddenInput(item())) return int(shownToBus(input, input->text()).size());
        return QAccessibleQuickItem::characterCount();
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleQuickItem::actionNames();
        if (isButton(item())) {
            // Every button takes clicks, but Qt lists a press only for some roles: not for a list row, a tab
            // or a menu entry. Those get one too (done as the keyboard does, below).
            if (!names.contains(QAccessibleActionInterface::pressAction()) &&
                !names.contains(QAccessibleActionInterface::toggleAction()))
                names.prepend(QAccessibleActionInterface::pressAction());
            return names;
        }
        // A press or toggle is listed only where something handles it.
        QStringList handled;
        if (const QQuickAccessibleAttached* attached = QQuickAccessibleAttached::attachedProperties(item()))
            attached->availableActions(&handled);
        for (const QString& action : {QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::toggleAction()})
            if (!handled.contains(action)) names.removeAll(action);
        return names;
    }

    void doAction(const QString& actionName) override {
        const bool press = actionName == QAccessibleActionInterface::pressAction() ||
                           actionName == QAccessibleActionInterface::toggleAction();
        if (press && isButton(item())) {
            QStringList handled;
            if (const QQuickAccessibleAttached* attached = QQuickAccessibleAttached::attachedProperties(item()))
                attached->availableActions(&handled);
            if (!handled.contains(actionName)) {
                if (item()->isEnabled()) pressLikeTheKeyboard(item());
                return;
            }
        }
        if (press && !item()->isEnabled()) return;
        QAccessibleQuickItem::doAction(actionName);
    }
};

QAccessibleInterface* itemFactory(const QString& className, QObject* object) {
    // Asked at the same class as Qt Quick's own factory, so more specific interfaces (a Page's) still win.
    if (className != QLatin1String("QQuickItem")) return nullptr;
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item || !QQuickItemPrivate::get(item)->isAccessible) return nullptr;
    return new AccessibleItem(item);
}

void toBus(QAccessibleEvent* event) {
    if (s_sink) s_sink(event);
    if (QPlatformIntegration* platform = QGuiApplicationPrivate::platformIntegration())
        if (QPlatformAccessibility* bridge = platform->accessibility()) bridge->notifyAccessibilityUpdate(event);
}

// Every update Qt sends to the bus passes here; a hidden password's text changes go out masked.
void maskingUpdateHandler(QAccessibleEvent* event) {
    QObject* o = event->object();
    const QQuickTextInput* input = o ? hiddenInput(o) : nullptr;
    if (!input) {
        toBus(event);
        return;
    }
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto* e = static_cast<QAccessibleTextInsertEvent*>(event);
        QAccessibleTextInsertEvent masked(o, e->changePosition(), shownToBus(input, e->textInserted()));
        toBus(&masked);
        return;
    }
    case QAccessible::TextRemoved: {
        const auto* e = static_cast<QAccessibleTextRemoveEvent*>(event);
        QAccessibleTextRemoveEvent masked(o, e->changePosition(), shownToBus(input, e->textRemoved()));
        toBus(&masked);
        return;
    }
    case QAccessible::TextUpdated: {
        const auto* e = static_cast<QAccessibleTextUpdateEvent*>(event);
        QAccessibleTextUpdateEvent masked(o, e->changePosition(), shownToBus(input, e->textRemoved()),
                                          shownToBus(input, e->textInserted()));
        toBus(&masked);
        return;
    }
    case QAccessible::ValueChanged: {
        const auto* e = static_cast<QAccessibleValueChangeEvent*>(event);
        QAccessibleValueChangeEvent masked(o, shownToBus(input, e->value().toString()));
        toBus(&masked);
        return;
    }
    default:
        toBus(event);
        return;
    }
}

void install() {
    QAccessible::installFactory(&itemFactory);
    QAccessible::installUpdateHandler(&maskingUpdateHandler);
}
// When the library loads: after Qt Quick's own factory (installed when Qt Quick loads), so asked before it.
Q_CONSTRUCTOR_FUNCTION(install)

}  // namespace

void setEventSinkForTesting(void (*sink)(QAccessibleEvent*)) { s_sink = sink; }

}  // namespace tavrin::a11y
