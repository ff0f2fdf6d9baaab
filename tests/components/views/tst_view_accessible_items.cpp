// Our items as a bus client (a screen reader, a switch-access tool) gets them: what it reads of a password
// field, what its press does, whether a greyed control reads as disabled, and the plain texts it can read.
#include "components/accessible_items.h"
#include "support/view_harness.h"

#include <QAccessible>
#include <QTest>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

using namespace tavrin;

namespace {

// One window serves the whole suite, and the tests find its items by objectName. The toolkit's
// controls count in presses and the Rectangle cards in taps, so a test can tell which handler ran.
// The cards differ in one point each: one is complete, one is disabled, and one has a MouseArea
// but no Accessible.onPressAction. textInDisabled is not disabled itself; the Item around it is.
const QByteArray kWindow = R"(
import QtQuick
import QtQuick.Controls
import Tavrin
Window {
    id: root
    width: 420; height: 900; visible: true
    property int presses: 0
    property int taps: 0
    Column {
        TextField { objectName: "bareField"; width: 300; echoMode: TextInput.Password; Accessible.name: "Mot de passe" }
        TavTextField { objectName: "tavField"; width: 300; label: "Mot de passe"; echoMode: TextInput.Password }
        Button { objectName: "plainButton"; text: "Envoyer"; onClicked: root.presses++ }
        ToolButton { objectName: "namedToolButton"; text: ">"; Accessible.name: "Mois suivant"; onClicked: root.presses++ }
        AbstractButton { objectName: "tab"; width: 40; height: 20; text: "Accueil"; Accessible.name: text; onClicked: root.presses++ }
        CheckBox { objectName: "box"; text: "Tout sélectionner"; onToggled: root.presses++ }
        ItemDelegate { objectName: "row"; width: 300; text: "Convoquer un parent"; onClicked: root.presses++ }
        TabBar {
            width: 300
            TabButton { text: "Lundi" }
            TabButton { objectName: "dayTab"; text: "Mardi"; onClicked: root.presses++ }
        }
        Button { objectName: "disabledButton"; text: "Enregistrer"; enabled: false; onClicked: root.presses++ }
        Rectangle {
            objectName: "card"; width: 40; height: 20
            Accessible.role: Accessible.Button; Accessible.name: "Voir"
            Accessible.onPressAction: root.taps++
            MouseArea { anchors.fill: parent; onClicked: root.taps++ }
        }
        Rectangle {
            objectName: "disabledCard"; width: 40; height: 20; enabled: false
            Accessible.role: Accessible.Button; Accessible.name: "Voir"
            Accessible.onPressAction: root.taps++
            MouseArea { anchors.fill: parent; onClicked: root.taps++ }
        }
        Rectangle {
            objectName: "cardWithoutPress"; width: 40; height: 20
            Accessible.role: Accessible.Button; Accessible.name: "Ouvrir"
            MouseArea { anchors.fill: parent; onClicked: root.taps++ }
        }
        TavText { objectName: "plainText"; text: "Aucun élève" }
        TavText { objectName: "styledText"; text: "<b>100</b>/100"; textFormat: Text.StyledText }
        TavText { objectName: "heading"; text: "Mes classes"; Accessible.role: Accessible.Heading }
        Item { enabled: false; TavText { objectName: "textInDisabled"; text: "Matricule" } }
    }
}
)";

// Plain ASCII, so that each character fits the char that a key click takes, and without the bullet
// used as mask, so that a typed character can be told from a masked one.
const QString kPassword = QStringLiteral("Pw-Zq9!xK");

// What reached the bus: which item, which update, the text it carried.
struct Seen {
    // Kept to compare with a known item, not to be used or deleted through this record.
    QObject* object;
    QAccessible::Event type;
    QString text;
};
// Global because recordEvent() is a free function that gets nothing but the event. It goes on
// growing from test to test, so a test clears it just before the step it watches.
QList<Seen> s_seen;

// Copies what is needed out of the event and does not keep the pointer. The type tells which
// subclass the event is, which is what makes each cast valid. A type without text, such as
// NameChanged, is still recorded, with an empty string.
void recordEvent(QAccessibleEvent* e) {
    QString text;
    switch (e->type()) {
    case QAccessible::TextInserted: text = static_cast<QAccessibleTextInsertEvent*>(e)->textInserted(); break;
    case QAccessible::TextRemoved: text = static_cast<QAccessibleTextRemoveEvent*>(e)->textRemoved(); break;
    case QAccessible::TextUpdated: {
        auto* u = static_cast<QAccessibleTextUpdateEvent*>(e);
        // An update carries both the old and the new characters, and either could give the
        // password away.
        text = u->textRemoved() + u->textInserted();
        break;
    }
    case QAccessible::ValueChanged: text = static_cast<QAccessibleValueChangeEvent*>(e)->value().toString(); break;
    default: break;
    }
    s_seen.append({e->object(), e->type(), text});
}

// As when a screen reader starts: the platform's bus turns on, so Qt sends its updates.
void turnTheBusOn() {
    // Qt's own flag and the platform's bridge are set one after the other; a platform may have no
    // bridge, hence the null checks.
    QAccessible::setActive(true);
    if (QPlatformIntegration* platform = QGuiApplicationPrivate::platformIntegration())
        if (QPlatformAccessibility* bridge = platform->accessibility()) bridge->setActive(true);
}

}  // namespace

class TestAccessibleItems : public QObject {
    Q_OBJECT
    std::unique_ptr<test::ViewHarness> m_h;
    // Used only while m_h lives: cleanupTestCase() resets the harness that loaded it.
    QQuickWindow* m_window = nullptr;

    // Gives null when no item has that name, so callers check the result before they use it.
    QAccessibleInterface* iface(const char* objectName) {
        QQuickItem* item = m_h->find(QString::fromLatin1(objectName));
        return item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    }

private Q_SLOTS:
    void initTestCase() {
        // Comes before load(), so that warnings met while loading are there to print if no window
        // comes back.
        test::captureQmlWarnings();
        m_h = std::make_unique<test::ViewHarness>();
        m_window = m_h->load(kWindow);
        QVERIFY2(m_window, qPrintable(test::qmlWarnings().join(u'\n')));
        m_window->requestActivate();
        // Key clicks and active focus need an active window; without it the password test would
        // wait for focus in vain.
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        turnTheBusOn();
        QVERIFY(QAccessible::isActive());
        // Set last, so the events of building and activating the window are not recorded.
        a11y::setEventSinkForTesting(&recordEvent);
    }
    void cleanupTestCase() {
        // Taken out before the window goes, so that its destruction does not reach recordEvent().
        a11y::setEventSinkForTesting(nullptr);
        m_h.reset();
    }
    // Runs after each data row, so a QML warning is charged to the row that caused it.
    void cleanup() { TAVRIN_NO_QML_WARNINGS(); }

    // Typed into a hidden field, the password never reaches the bus: not as the value, not as the text, not
    // in the text-change events; the field still reads as a password field named "Mot de passe". Shown,
    // the field reads its text.
    void hiddenPasswordNeverReachesTheBus_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("named");  // the toolkit's own field loses its name in password mode (see TavTextField)
        // named is false here, which skips just the two name checks; the masking checks still
        // apply to this field.
        QTest::newRow("the toolkit's own field") << QStringLiteral("bareField") << false;
        QTest::newRow("the app's field") << QStringLiteral("tavField") << true;
    }
    void hiddenPasswordNeverReachesTheBus() {
        QFETCH(QString, field);
        QFETCH(bool, named);
        QQuickItem* item = m_h->find(field);
        QVERIFY(item);
        // The keys are sent to the window, which hands them to the item with active focus.
        item->forceActiveFocus();
        QTRY_VERIFY(item->hasActiveFocus());
        // Cleared after the focus change, so that the list holds what the typing caused.
        s_seen.clear();
        for (const QChar c : kPassword) QTest::keyClick(m_window, c.toLatin1());
        // Proves first that the field holds the real password; otherwise the masked readings below
        // could come from a field that missed some keys.
        QCOMPARE(item->property("text").toString(), kPassword);

        QAccessibleInterface* bus = QAccessible::queryAccessibleInterface(item);
        QVERIFY(bus);
        // One bullet for each typed character, nine here: the length can be read on the bus, the
        // characters cannot.
        const QString masked(kPassword.size(), QChar(0x2022));
        QCOMPARE(bus->role(), QAccessible::EditableText);
        if (named) QCOMPARE(bus->text(QAccessible::Name), QStringLiteral("Mot de passe"));
        QVERIFY(bus->state().passwordEdit);
        QCOMPARE(bus->text(QAccessible::Value), masked);
        // The text interface is a second way to the content, apart from Value, so it is asked for
        // the whole text and for a single word.
        QAccessibleTextInterface* text = bus->textInterface();
        QVERIFY(text);
        QCOMPARE(text->characterCount(), kPassword.size());
        QCOMPARE(text->text(0, text->characterCount()), masked);
        int start = -1, end = -1;
        QVERIFY(!text->textAtOffset(2, QAccessible::WordBoundary, &start, &end).contains(u'Z'));
        // With an empty list the loop below would pass without having checked anything.
        QVERIFY(!s_seen.isEmpty());  // typing was announced...
        for (const Seen& e : s_seen)  // ...without a typed character
            for (QChar c : kPassword) QVERIFY2(!e.text.contains(c), qPrintable(e.text));

        item->setProperty("echoMode", 0);  // TextInput.Normal: the eye button shows the password
        // The same interface is asked again without a new query, so the answer has to follow the
        // echo mode at the time of the call.
        QCOMPARE(bus->text(QAccessible::Value), kPassword);
        QVERIFY(!bus->state().passwordEdit);
        item->setProperty("echoMode", 2);  // TextInput.Password
        QCOMPARE(bus->text(QAccessible::Value), masked);
        // Checked a second time because going back to password mode could lose the name again.
        if (named) QCOMPARE(bus->text(QAccessible::Name), QStringLiteral("Mot de passe"));
        // The window is shared, so the field is left empty for whatever runs next.
        item->setProperty("text", QString());
    }

    // The bus's press does what a click does, on the toolkit's buttons and on items clicked through a
    // MouseArea; a disabled control does nothing.
    void pressDoesWhatAClickDoes_data() {
        // presses and taps are what the two counters should read after one action. Both are 0 on
        // the disabled rows, and one of them is 1 on the others. A 2 would mean that a single
        // press was carried out twice, for instance by the press handler and the MouseArea
        // together.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("presses");
        QTest::addColumn<int>("taps");
        QTest::newRow("button") << QStringLiteral("plainButton") << QAccessibleActionInterface::pressAction() << 1 << 0;
        QTest::newRow("named tool button") << QStringLiteral("namedToolButton") << QAccessibleActionInterface::pressAction() << 1 << 0;
        QTest::newRow("tab of a rail") << QStringLiteral("tab") << QAccessibleActionInterface::pressAction() << 1 << 0;
        // A check box is worked by the toggle action here, and its counter hangs on onToggled, not
        // onClicked.
        QTest::newRow("check box toggled") << QStringLiteral("box") << QAccessibleActionInterface::toggleAction() << 1 << 0;
        QTest::newRow("list row") << QStringLiteral("row") << QAccessibleActionInterface::pressAction() << 1 << 0;
        // This is the second tab of its bar, so it starts unselected and the press has to select
        // it.
        QTest::newRow("tab of a tab bar") << QStringLiteral("dayTab") << QAccessibleActionInterface::pressAction() << 1 << 0;
        QTest::newRow("disabled button") << QStringLiteral("disabledButton") << QAccessibleActionInterface::pressAction() << 0 << 0;
        QTest::newRow("card with a press") << QStringLiteral("card") << QAccessibleActionInterface::pressAction() << 0 << 1;
        QTest::newRow("disabled card") << QStringLiteral("disabledCard") << QAccessibleActionInterface::pressAction() << 0 << 0;
    }
    void pressDoesWhatAClickDoes() {
        QFETCH(QString, item);
        QFETCH(QString, action);
        QFETCH(int, presses);
        QFETCH(int, taps);
        QObject* root = m_h->root();
        // The counters live in the shared window and still hold the previous row's count.
        root->setProperty("presses", 0);
        root->setProperty("taps", 0);
        QQuickItem* target = m_h->find(item);
        QVERIFY(target);
        // An item without a checked property gives false here; the value is used just for box and
        // dayTab.
        const bool wasChecked = target->property("checked").toBool();
        QAccessibleInterface* bus = QAccessible::queryAccessibleInterface(target);
        QVERIFY(bus && bus->actionInterface());
        // Asked on the disabled rows too: they still list the action, and doing it must have no
        // effect.
        QVERIFY2(bus->actionInterface()->actionNames().contains(action),
                 qPrintable(bus->actionInterface()->actionNames().join(u',')));
        bus->actionInterface()->doAction(action);
        // Read straight after doAction(), with no event loop between, so the handler has to run
        // within the call.
        QCOMPARE(root->property("presses").toInt(), presses);
        QCOMPARE(root->property("taps").toInt(), taps);
        // The counter shows that the handler ran; this shows that the control also changed its own
        // state, as it does on a click.
        if (item == u"box" || item == u"dayTab") QCOMPARE(target->property("checked").toBool(), !wasChecked);
    }

    // An item whose click the bus cannot do does not offer a press.
    void noPressOfferedWithoutOne() {
        QAccessibleInterface* bus = iface("cardWithoutPress");
        QVERIFY(bus && bus->actionInterface());
        // Its MouseArea would react to a real click, but the item has no handler for a press from
        // the bus. Offering one would promise a screen reader's user something that does not
        // happen.
        QVERIFY(!bus->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    }

    void disabledStateReachesTheBus_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("disabled");
        QTest::newRow("greyed button") << QStringLiteral("disabledButton") << true;
        QTest::newRow("greyed card") << QStringLiteral("disabledCard") << true;
        // Gets its state from the Item around it, since a disabled parent disables its children.
        QTest::newRow("text in a greyed group") << QStringLiteral("textInDisabled") << true;
        QTest::newRow("button") << QStringLiteral("plainButton") << false;
        QTest::newRow("card") << QStringLiteral("card") << false;
    }
    void disabledStateReachesTheBus() {
        QFETCH(QString, item);
        QFETCH(bool, disabled);
        // The names are plain ASCII, so going through char and back to QString keeps them whole.
        QAccessibleInterface* bus = iface(qPrintable(item));
        QVERIFY(bus);
        // disabled is a one-bit field of an integer type, and QCOMPARE wants the same type on both
        // sides, hence the bool().
        QCOMPARE(bool(bus->state().disabled), disabled);
        // Greyed must not be reported as hidden, or a reader could pass over the control.
        QVERIFY(!bus->state().invisible);
    }

    // A TavText is a static text (or the heading it is marked as) named by its text, markup left out; a new
    // text is announced.
    void textsOnTheBus_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QAccessible::Role>("role");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << QStringLiteral("plainText") << QAccessible::StaticText << QStringLiteral("Aucun élève");
        // The text property holds "<b>100</b>/100"; the name drops the tags and keeps what is
        // seen.
        QTest::newRow("styled") << QStringLiteral("styledText") << QAccessible::StaticText << QStringLiteral("100/100");
        QTest::newRow("heading") << QStringLiteral("heading") << QAccessible::Heading << QStringLiteral("Mes classes");
    }
    void textsOnTheBus() {
        QFETCH(QString, item);
        QFETCH(QAccessible::Role, role);
        QFETCH(QString, name);
        QQuickItem* text = m_h->find(item);
        QAccessibleInterface* bus = text ? QAccessible::queryAccessibleInterface(text) : nullptr;
        QVERIFY(bus);
        QCOMPARE(bus->role(), role);
        QCOMPARE(bus->text(QAccessible::Name), name);
        // Reached from the window as a screen reader walks down to it.
        QAccessibleInterface* up = bus;
        while (up && up->object() != m_window) up = up->parent();
        // up is null when the parents run out before the window is met, which means that the item
        // hangs outside the window's tree.
        QVERIFY(up);

        s_seen.clear();
        // For the styled row this is the source with its tags, so putting it back at the end
        // restores the markup as well.
        const QString old = text->property("text").toString();
        text->setProperty("text", QStringLiteral("Aucun parent trouvé."));
        QCOMPARE(bus->text(QAccessible::Name), QStringLiteral("Aucun parent trouvé."));
        bool announced = false;
        // Other events may come along with the change, so one NameChanged from this very item is
        // enough.
        for (const Seen& e : s_seen) announced |= e.object == text && e.type == QAccessible::NameChanged;
        QVERIFY(announced);
        text->setProperty("text", old);
    }
};

// A real window is shown and activated, so this suite needs a GUI application; the guiless main
// that suits plain state objects would not do.
QTEST_MAIN(TestAccessibleItems)
#include "tst_view_accessible_items.moc"
