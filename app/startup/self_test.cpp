/*
 * Builds the app's QML files one after another in a shared window and gathers whatever is wrong as
 * text lines. run() looks for the route pages first, then scans each source for icon names and,
 * unless the file is a singleton, has checkQmlFile() create the object, let events settle and pass
 * the tree to a TreeCheck. The source scan also sees names in branches that are not taken at run
 * time, while the tree walk sees names that are computed. Sandbox redirects the stores in its
 * constructor and restores them in its destructor, so it has to be made before the engine and
 * outlive it.
 */
#include "startup/self_test.h"

#include "platform/preferences_store.h"
#include "platform/secure_store.h"
#include "services/secure_storage_service.h"
#include "theme/icon_codepoints.h"

#include <QAccessible>
#include <QtQuick/private/qquickaccessibleattached_p.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMetaMethod>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <cstdio>

namespace tavrin::selftest {

namespace {

// Cuts the common root for the report: qrc:/qt/qml/Tavrin/window/Main.qml becomes window/Main.qml.
// A URL outside that root is kept whole.
QString shortName(const QUrl& url) {
    QString s = url.toString();
    const QString root = QStringLiteral("qrc:/qt/qml/Tavrin/");
    if (s.startsWith(root)) s = s.mid(root.size());
    return s;
}

bool identChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

bool isIconKey(const QString& key, const QString& block) {
    // Many types may have a `name` that is no icon, so this key counts only directly inside an
    // Icon block; the others count in any block.
    if (key == u"name") return block == u"Icon";
    return key == u"iconName" || key == u"icon" || key == u"activeIcon" || key == u"emptyIcon";
}

// Whether a class of the object's chain is `name` (a C++ class) or the QML type `name`.
bool isA(const QObject* o, const char* name) {
    // The engine names the class of a type defined in QML after the type plus a suffix and a
    // number, such as Icon_QMLTYPE_12. The number is not fixed, so only the prefix is compared.
    // Climbing through superClass() lets a button written in QML match QQuickAbstractButton as
    // well.
    const QByteArray qmlPrefix = QByteArray(name) + "_QMLTYPE_";
    for (const QMetaObject* m = o->metaObject(); m; m = m->superClass()) {
        const QByteArray cls(m->className());
        if (cls == name || cls.startsWith(qmlPrefix)) return true;
    }
    return false;
}

// The number of connections (QML handlers included) to a signal of the object, by the signal's name.
struct SignalPeek : QObject {
    static int count(const QObject* o, const char* signalName) {
        auto receivers = &SignalPeek::receivers;  // QObject's, reachable from a derived class
        int total = 0;
        const QMetaObject* mo = o->metaObject();
        // methodCount() includes inherited methods, so a signal declared in a base class is found
        // too. Overloads of the same name are added together.
        for (int i = 0; i < mo->methodCount(); ++i) {
            const QMetaMethod m = mo->method(i);
            if (m.methodType() != QMetaMethod::Signal || m.name() != signalName) continue;
            // receivers() expects the text that the SIGNAL() macro makes: the digit 2 in front of
            // the full signature, as in 2clicked(). The bare name would match nothing.
            const QByteArray sig = QByteArray("2") + m.methodSignature();
            total += (o->*receivers)(sig.constData());
        }
        return total;
    }
};

bool handlesClicks(const QObject* o, std::initializer_list<const char*> signalNames) {
    // An object without the property yields an invalid variant, which reads as false here and as
    // no button below. So an area that is disabled, takes only the right button or has no
    // connected handler is not asked for a press action.
    if (!o->property("enabled").toBool()) return false;
    const auto buttons = Qt::MouseButtons(o->property("acceptedButtons").toInt());
    if (!(buttons & Qt::LeftButton)) return false;
    for (const char* s : signalNames)
        if (SignalPeek::count(o, s) > 0) return true;
    return false;
}

// The type as its author would write it: Card_QMLTYPE_7 gives Card, and QQuickRectangle gives
// Rectangle.
QString typeName(const QObject* o) {
    QString cls = QString::fromLatin1(o->metaObject()->className());
    const int at = cls.indexOf(QStringLiteral("_QMLTYPE_"));
    if (at > 0) cls.truncate(at);
    if (cls.startsWith(QStringLiteral("QQuick"))) cls = cls.mid(6);
    return cls;
}

QString describe(const QObject* o) {
    QString d = typeName(o);
    if (!o->objectName().isEmpty()) d += QStringLiteral(" \"%1\"").arg(o->objectName());
    // A text of 40 characters or more is left out so that the problem stays one readable line.
    const QString text = o->property("text").toString();
    if (!text.isEmpty() && text.size() < 40) d += QStringLiteral(" (text \"%1\")").arg(text);
    if (const QQmlContext* ctx = qmlContext(o); ctx && ctx->baseUrl().isValid())
        d += QStringLiteral(" declared in ") + shortName(ctx->baseUrl());
    return d;
}

// Walks one object tree and collects its problems. m_seen holds plain pointers, so no object of
// the tree may be destroyed while the walk runs; use a new TreeCheck for each tree.
class TreeCheck {
public:
    explicit TreeCheck(const QString& file) : m_file(file) {}
    QStringList problems;

    void walk(QObject* o) {
        // The two child lists below overlap, and a popup's content can be reached by more than one
        // way. The set makes sure each object is checked once and that the recursion ends.
        if (!o || m_seen.contains(o)) return;
        m_seen.insert(o);
        check(o);
        // childItems() follows the visual parent and children() the owning parent. An item owned
        // by one object and shown in another appears in only one of the lists, so both are walked.
        if (auto* item = qobject_cast<QQuickItem*>(o)) {
            const auto children = item->childItems();
            for (QQuickItem* c : children) walk(c);
        }
        const auto children = o->children();
        for (QObject* c : children) walk(c);
        // A popup's items hang below the window's overlay; its content is reached through the popup.
        if (isA(o, "QQuickPopup")) {
            // A popup without one of these parts gives a null pointer, which walk() ignores.
            walk(o->property("contentItem").value<QObject*>());
            walk(o->property("header").value<QObject*>());
            walk(o->property("footer").value<QObject*>());
        }
    }

private:
    void fail(const QString& what) {
        const QString line = m_file + QStringLiteral(": ") + what;
        // Ten rows made from one delegate yield the same line ten times; it is kept once.
        if (!problems.contains(line)) problems.append(line);
    }

    // The control the bus should show with a name.
    QAccessibleInterface* needsName(QQuickItem* item, const QString& what) {
        // Null is returned only when the item is not on the bus at all. An item that is there
        // without a name still returns its interface, so needsPress() can report a missing press
        // action in the same pass.
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(item);
        if (!iface) {
            fail(what + QStringLiteral(" is not on the accessibility bus (no accessible role)"));
            return nullptr;
        }
        if (iface->text(QAccessible::Name).trimmed().isEmpty())
            fail(what + QStringLiteral(" has no accessible name"));
        return iface;
    }

    // An item that takes clicks: the bus's press (or toggle) must be there to do what the click does.
    void needsPress(QAccessibleInterface* iface, const QString& what) {
        // needsName() has already reported an item without an interface; a second line for it
        // would add nothing.
        if (!iface) return;
        QAccessibleActionInterface* actions = iface->actionInterface();
        // An interface without actions gives an empty list and so fails the test below. A toggle
        // is accepted in place of a press, which suits controls that switch between two states.
        const QStringList names = actions ? actions->actionNames() : QStringList();
        if (!names.contains(QAccessibleActionInterface::pressAction()) &&
            !names.contains(QAccessibleActionInterface::toggleAction()))
            fail(what + QStringLiteral(" has no press action on the accessibility bus (Accessible.onPressAction)"));
    }

    // Every item on the bus: a disabled one reads as disabled.
    void checkDisabled(QQuickItem* item) {
        // isEnabled() takes the ancestors into account, so an item inside a disabled parent has to
        // read as disabled too. Hidden items are skipped.
        if (item->isEnabled() || !item->isVisible()) return;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(item);
        if (iface && !iface->state().disabled)
            fail(describe(item) + QStringLiteral(" is disabled but the accessibility bus reports it enabled"));
    }

    // A text the bus need not carry on its own: drawn inside a control or an item that the bus reads as one
    // whole (a button, a list row, a static text of its own), or marked decorative (`Accessible.ignored`).
    static bool textCoveredByOwner(QQuickItem* text) {
        if (const QQuickAccessibleAttached* attached = QQuickAccessibleAttached::attachedProperties(text);
            attached && attached->ignored())
            return true;
        // Climbs the visual parents until one of them speaks for the text. The controls named here
        // count by their class alone; other ancestors need both a name and one of the roles below.
        // A text in a plain row inside a named list item is covered, while one inside a named
        // group is not, and the climb goes on past the group.
        for (QQuickItem* p = text->parentItem(); p; p = p->parentItem()) {
            if (isA(p, "QQuickAbstractButton") || isA(p, "QQuickComboBox") || isA(p, "QQuickSpinBox") ||
                isA(p, "QQuickTextInput") || isA(p, "QQuickTextEdit") || isA(p, "QQuickSlider") ||
                (isA(p, "QQuickPopupItem") && p->parent() && isA(p->parent(), "QQuickToolTip")))
                return true;
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(p);
            if (!iface || iface->text(QAccessible::Name).trimmed().isEmpty()) continue;
            switch (iface->role()) {
            case QAccessible::Button: case QAccessible::CheckBox: case QAccessible::RadioButton:
            case QAccessible::PageTab: case QAccessible::ListItem: case QAccessible::Link:
            case QAccessible::StaticText: case QAccessible::Heading: case QAccessible::MenuItem:
                return true;
            default:
                break;
            }
        }
        return false;
    }

    // A visible text reaches the bus with its text as its name.
    void checkText(QQuickItem* item) {
        // Hidden, fully transparent and blank texts have nothing to read out, so they need no
        // name.
        if (!item->isVisible() || qFuzzyIsNull(item->opacity()) || item->property("text").toString().trimmed().isEmpty())
            return;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(item);
        if (iface && !iface->text(QAccessible::Name).trimmed().isEmpty()) return;
        // Asked last, because a text with a name of its own needs no owner.
        if (textCoveredByOwner(item)) return;
        fail(describe(item) + QStringLiteral(" is a visible text that the accessibility bus does not carry (TavText or Label)"));
    }

    void check(QObject* o) {
        // An Icon is judged by its name property alone and returns before the text and control
        // checks. An empty name is allowed and means that no icon is shown; a code point of 0
        // marks a name the font lacks.
        if (isA(o, "Icon") && o->metaObject()->indexOfProperty("name") >= 0) {
            const QString name = o->property("name").toString();
            if (!name.isEmpty() && iconCodepoint(name.toLatin1().constData()) == 0)
                fail(QStringLiteral("icon name \"%1\" is not in the icon font (%2)").arg(name, describe(o)));
            return;
        }
        auto* item = qobject_cast<QQuickItem*>(o);
        if (item) checkDisabled(item);
        // A Label derives from QQuickText and is therefore checked here, not among the controls.
        if (item && isA(o, "QQuickText")) {
            checkText(item);
            return;
        }
        if (item) {
            // A read-only field serves to show text, so it is not held to the rule for input
            // controls.
            const bool editable = (isA(o, "QQuickTextInput") || isA(o, "QQuickTextEdit")) &&
                                  !o->property("readOnly").toBool();
            if (editable || isA(o, "QQuickAbstractButton") || isA(o, "QQuickComboBox") ||
                isA(o, "QQuickSlider") || isA(o, "QQuickRangeSlider") || isA(o, "QQuickSpinBox") ||
                isA(o, "QQuickDial")) {
                // The editor inside a combo box or spin box is named through its control.
                QQuickItem* p = item->parentItem();
                if (editable && p && (isA(p, "QQuickComboBox") || isA(p, "QQuickSpinBox"))) return;
                // describe() runs before the checks so that both can name the control in the same
                // words.
                QAccessibleInterface* iface = needsName(item, describe(o));
                // A button of any kind (a list row, a tab, a menu entry too) takes clicks.
                if (isA(o, "QQuickAbstractButton")) needsPress(iface, describe(o));
                return;
            }
            if (isA(o, "QQuickMouseArea") && handlesClicks(o, {"clicked", "pressed", "released", "doubleClicked"})) {
                // The item the area belongs to: itself, or the item it lies in (through a component's own
                // content item, as a card's).
                QQuickItem* owner = item->parentItem();
                // An area with an interface of its own is the owner. Otherwise it is the parent,
                // or the grandparent when only that one is on the bus. When none of the three is,
                // the parent stays the owner and needsName() reports it.
                if (QAccessible::queryAccessibleInterface(item)) owner = item;
                else if (owner && !QAccessible::queryAccessibleInterface(owner) && owner->parentItem() &&
                         QAccessible::queryAccessibleInterface(owner->parentItem()))
                    owner = owner->parentItem();
                if (owner) {
                    const QString what = describe(owner) + QStringLiteral(", clicked through a MouseArea,");
                    needsPress(needsName(owner, what), what);
                }
            }
            return;
        }
        // Only objects that are not items get this far. A TapHandler is one of them, and the item
        // it is declared in has to carry the name and the press action.
        if (isA(o, "QQuickTapHandler") && handlesClicks(o, {"tapped", "singleTapped", "doubleTapped"})) {
            if (auto* owner = qobject_cast<QQuickItem*>(o->parent())) {
                const QString what = describe(owner) + QStringLiteral(", tapped through a TapHandler,");
                needsPress(needsName(owner, what), what);
            }
        }
    }

    QString m_file;
    QSet<QObject*> m_seen;
};

// The secure store of the sandbox: entries in memory, none at the start.
class SandboxSecureStore : public SecureStore {
public:
    // None of the three operations suspends. A missing key is answered as not found, which is a
    // normal result and not a failure.
    QCoro::Task<SecureReadResult> read(QString key) override {
        const auto it = m_entries.constFind(key);
        co_return it == m_entries.constEnd() ? SecureReadResult::notFound() : SecureReadResult::found(*it);
    }
    QCoro::Task<> write(QString key, QString value) override {
        m_entries.insert(key, value);
        co_return;
    }
    QCoro::Task<> remove(QString key) override {
        m_entries.remove(key);
        co_return;
    }

private:
    QHash<QString, QString> m_entries;
};

}  // namespace

Sandbox::Sandbox() {
    closePreferences();  // a store opened before this point would still be the user's
    for (const char* var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        // The old value is saved before it is replaced. An unset variable is stored as nullopt,
        // distinct from one set to an empty text, so the destructor can unset it again instead of
        // leaving it empty.
        m_saved.append({QByteArray(var), qEnvironmentVariableIsSet(var) ? std::optional(qgetenv(var)) : std::nullopt});
        const QString sub = m_dir.path() + QLatin1Char('/') + QString::fromLatin1(var).toLower();
        QDir().mkpath(sub);
        // Qt looks these variables up when it is asked for a standard folder, so paths requested
        // from now on lead into the temporary folder, for example its subfolder xdg_data_home.
        qputenv(var, QFile::encodeName(sub));
    }
    SecureStorageService::instance().setStoreForTesting(std::make_shared<SandboxSecureStore>());
}

Sandbox::~Sandbox() {
    // Has to happen in the destructor's body: m_dir is a member and removes its folder after the
    // body ends, when no database file in it may be open.
    closePreferences();  // the pages' database lives in the folder about to go
    SecureStorageService::instance().setStoreForTesting(nullptr);
    for (const auto& [var, value] : m_saved) {
        if (value) qputenv(var.constData(), *value);
        else qunsetenv(var.constData());
    }
}

QStringList missingPages(const QList<QUrl>& pages) {
    QStringList out;
    for (const QUrl& url : pages) {
        QString local;
        // QFile reaches resources through a leading colon, so qrc:/a/B.qml is looked up as
        // :/a/B.qml. A URL with any scheme other than qrc or file leaves the path empty and is
        // reported as missing.
        if (url.scheme() == u"qrc") local = QLatin1Char(':') + url.path();
        else if (url.isLocalFile()) local = url.toLocalFile();
        if (url.isEmpty() || local.isEmpty() || !QFile::exists(local))
            out.append(shortName(url) + QStringLiteral(": page file is missing (a route or tab points at it)"));
    }
    return out;
}

// A small scanner, not a QML parser: it steps over comments and strings, tracks the enclosing
// blocks and reads the quoted texts of icon bindings. In `Icon { name: busy ? "sync" : "check" }`
// the brace pushes "Icon", which makes `name` an icon key, and both texts are looked up.
QStringList unknownIconNamesInSource(const QString& file, const QString& text) {
    QStringList out;
    QList<QString> blocks;  // the type name before each open brace ("" for a script block)
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto skipString = [&](qsizetype at) {  // at: the opening quote; returns the index after the closing one
        const QChar q = text[at];
        // A backslash takes the next character with it, so an escaped quote does not end the
        // string. For a string that is never closed the result is capped at the end of the text.
        qsizetype j = at + 1;
        while (j < n && text[j] != q) j += (text[j] == u'\\') ? 2 : 1;
        return qMin(j + 1, n);
    };
    while (i < n) {
        const QChar c = text[i];
        if (c == u'/' && i + 1 < n && text[i + 1] == u'/') {
            while (i < n && text[i] != u'\n') ++i;
        } else if (c == u'/' && i + 1 < n && text[i + 1] == u'*') {
            // A block comment without an end swallows the rest of the text.
            const qsizetype end = text.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == u'"' || c == u'\'' || c == u'`') {
            // Stepping over the whole string keeps braces and key-like words inside it from being
            // taken for code.
            i = skipString(i);
        } else if (c == u'{') {
            // Reads backwards from the brace, over spaces and then over the name. For
            // `Component.onCompleted: {` the character before the brace is a colon, so the name is
            // empty.
            qsizetype j = i - 1;
            while (j >= 0 && text[j].isSpace()) --j;
            const qsizetype end = j + 1;
            while (j >= 0 && (identChar(text[j]) || text[j] == u'.')) --j;
            blocks.append(text.mid(j + 1, end - j - 1));
            ++i;
        } else if (c == u'}') {
            // A closing brace without a partner must not remove from an empty list.
            if (!blocks.isEmpty()) blocks.removeLast();
            ++i;
        } else if (identChar(c) && (i == 0 || !(identChar(text[i - 1]) || text[i - 1] == u'.'))) {
            // Only the start of a word gets here, and not one behind a dot: in `root.icon` the
            // word `icon` is a member being read, so it is not treated as a key.
            qsizetype j = i;
            while (j < n && identChar(text[j])) ++j;
            const QString key = text.mid(i, j - i);
            qsizetype k = j;
            while (k < n && (text[k] == u' ' || text[k] == u'\t')) ++k;
            // A declared property of another type than a text is no icon ("property color icon: ...").
            qsizetype t = i - 1;
            while (t >= 0 && (text[t] == u' ' || text[t] == u'\t')) --t;
            const qsizetype typeEnd = t + 1;
            while (t >= 0 && identChar(text[t])) --t;
            const QString declaredType = text.mid(t + 1, typeEnd - t - 1);
            qsizetype w = t;
            while (w >= 0 && (text[w] == u' ' || text[w] == u'\t')) --w;
            // For `property color icon: "red"` the backward steps find the type `color`, and w
            // stops on the y of `property`. The eight characters ending there match, so the
            // binding is passed over. With `property string icon` or a plain `icon:` it is
            // examined.
            const bool otherType = w >= 7 && text.mid(w - 7, 8) == u"property" && declaredType != u"string" &&
                                   declaredType != u"var";
            if (k < n && text[k] == u':' && (k + 1 >= n || text[k + 1] != u':') && !otherType &&
                isIconKey(key, blocks.isEmpty() ? QString() : blocks.last())) {
                // The expression: to the end of the line, a ';' or ',' or an unmatched closing bracket.
                qsizetype e = k + 1;
                // Counts the brackets opened inside the expression. In `{ icon: "home", label:
                // "Home" }` the comma at depth 0 ends it, so "Home" is not taken for an icon name,
                // while a comma between the arguments of a call lies at depth 1 and does not.
                int depth = 0;
                while (e < n && text[e] != u'\n' && text[e] != u';') {
                    const QChar ch = text[e];
                    if (ch == u'"' || ch == u'\'') {
                        const qsizetype close = skipString(e);
                        // close is one past the ending quote. With "home" opening at 10, close is
                        // 16, and 16 - 10 - 2 gives the 4 characters from position 11.
                        const QString name = text.mid(e + 1, close - e - 2);
                        if (!name.isEmpty() && iconCodepoint(name.toLatin1().constData()) == 0) {
                            // Lines are counted from 1, and only when there is a problem to
                            // report, since each count reads the text from its beginning.
                            const int line = int(text.left(e).count(u'\n')) + 1;
                            out.append(QStringLiteral("%1:%2: icon name \"%3\" is not in the icon font")
                                           .arg(file).arg(line).arg(name));
                        }
                        e = close;
                        continue;
                    }
                    if (ch == u'(' || ch == u'[' || ch == u'{') ++depth;
                    if (ch == u')' || ch == u']' || ch == u'}') {
                        // This bracket belongs to the block around the binding, so it ends the
                        // expression.
                        if (depth == 0) break;
                        --depth;
                    }
                    if (ch == u',' && depth == 0) break;
                    ++e;
                }
                // Goes on at the character that ended the expression, without consuming it: a
                // closing brace must still be seen by the outer loop to take its block off the
                // list.
                i = e;
            } else {
                i = j;
            }
        } else {
            ++i;
        }
    }
    return out;
}

namespace {
// Picks the problems by their wording, so the phrase "icon name" in TreeCheck's message and the
// one here have to change together.
QStringList iconProblemsOnly(const QStringList& problems) {
    QStringList out;
    for (const QString& p : problems)
        if (p.contains(QStringLiteral("icon name"))) out.append(p);
    return out;
}
}  // namespace

QStringList checkObjectTree(QObject* root, const QString& file) {
    TreeCheck check(file);
    check.walk(root);
    return check.problems;
}

QStringList checkQmlFile(QQmlEngine& engine, QQuickWindow& window, const QUrl& url, bool* built) {
    if (built) *built = false;
    const QString file = shortName(url);
    QStringList out;
    QQmlComponent component(&engine, url, QQmlComponent::PreferSynchronous);
    if (component.isError()) return {file + QStringLiteral(": ") + component.errorString().trimmed()};
    // Creation is split in two so that the object gets its place in the window before
    // completeCreate() finishes the bindings and runs the Component.onCompleted handlers, which
    // may rely on a parent.
    QObject* obj = component.beginCreate(engine.rootContext());
    if (!obj) return {file + QStringLiteral(": ") + component.errorString().trimmed()};
    if (auto* item = qobject_cast<QQuickItem*>(obj)) {
        // Sets only the visual parent. The object still belongs to this function, which deletes it
        // at the end.
        item->setParentItem(window.contentItem());
    } else if (isA(obj, "QQuickPopup")) {
        // A popup is no item, so it has two parents to set: the owning one here, and its own
        // `parent` property, which decides where it is shown.
        obj->setParent(window.contentItem());
        obj->setProperty("parent", QVariant::fromValue(window.contentItem()));
    }
    component.completeCreate();
    // Stays true only if every error is about a required property. Such a component is accepted as
    // compiled, with `built` left false, because its values come from the place that uses it. A
    // single error of another kind gets the whole error text reported.
    bool onlyRequired = component.isError();
    const auto errors = component.errors();
    for (const QQmlError& e : errors)
        if (!e.description().contains(QStringLiteral("Required property"))) onlyRequired = false;
    if (component.isError() && !onlyRequired) {
        out.append(file + QStringLiteral(": ") + component.errorString().trimmed());
    } else if (!component.isError()) {
        if (built) *built = true;
        // A fixed number of rounds lets queued work run without waiting for quiet, which a page
        // with an endless animation would never reach.
        for (int round = 0; round < 3; ++round) QCoreApplication::processEvents();
        // Controls and text items give their roles and names to the bus when accessibility turns on; with
        // no screen reader here it is turned on for the objects just made.
        QAccessible::setActive(true);
        for (int round = 0; round < 3; ++round) QCoreApplication::processEvents();
        QObject* root = obj;
        if (auto* w = qobject_cast<QQuickWindow*>(obj)) root = w->contentItem()->parentItem();
        // A file whose root is itself one control is a building block: made bare, it has no text to be named
        // by; it is checked where a page or sheet uses it.
        const bool buildingBlock = (isA(obj, "QQuickControl") || isA(obj, "QQuickTextInput")) && !isA(obj, "QQuickPopup") &&
                                   !isA(obj, "QQuickPane") && !isA(obj, "QQuickPage");
        // Pages and panes are controls by class too, but they hold other items, so they get every
        // check. A building block still has its icon names checked.
        out += buildingBlock ? iconProblemsOnly(checkObjectTree(root, file)) : checkObjectTree(root, file);
    }
    // The object goes before the next file is built, and the events its removal posted are handled
    // now, so one file's leftovers do not mix with the next one's checks.
    delete obj;
    QCoreApplication::processEvents();
    return out;
}

int run(QQmlEngine& engine, const QList<QUrl>& qmlFiles, const QList<QUrl>& pages) {
    QQuickWindow window;
    window.resize(1280, 800);
    window.show();
    QStringList problems = missingPages(pages);
    int built = 0;
    for (const QUrl& url : qmlFiles) {
        QFile source(QLatin1Char(':') + url.path());
        QString text;
        // If the source cannot be opened, the text stays empty and the scan finds nothing; the
        // load of the component is then what reports the file.
        if (source.open(QIODevice::ReadOnly)) text = QString::fromUtf8(source.readAll());
        problems += unknownIconNamesInSource(shortName(url), text);
        if (text.contains(QStringLiteral("pragma Singleton"))) {
            // The engine itself makes a singleton when it is first used, so here it is only
            // compiled. It is neither walked nor counted as built.
            QQmlComponent component(&engine, url, QQmlComponent::PreferSynchronous);
            if (component.isError()) problems.append(shortName(url) + QStringLiteral(": ") + component.errorString());
            continue;
        }
        bool made = false;
        // An unknown icon name can be listed twice, once by the source scan with its line and once
        // by the tree walk with its object. The summary counts lines, not distinct causes.
        problems += checkQmlFile(engine, window, url, &made);
        // Singletons and components with required properties are not counted, so this number can
        // be below the number of files even when everything passes.
        built += made ? 1 : 0;
    }
    for (const QString& p : problems) std::fprintf(stderr, "self-test: %s\n", qPrintable(p));
    std::fprintf(stdout, "self-test: %lld QML files (%d built and walked), %lld route pages, %lld problems\n",
                 static_cast<long long>(qmlFiles.size()), built, static_cast<long long>(pages.size()),
                 static_cast<long long>(problems.size()));
    // An empty file list fails as well: with 0 files and 0 problems the result is 1, so a wrong
    // resource folder cannot pass as success.
    return problems.isEmpty() && !qmlFiles.isEmpty() ? 0 : 1;
}

}  // namespace tavrin::selftest
