// The sign-in screen as the accessibility bus sees it: every control a person uses, by its accessible name
// read from its accessible interface (what a screen reader or a UI driver over AT-SPI gets), and the typed
// password, which the bus never reads while it is hidden.
#include "consent/consent_gate_host.h"
#include "routing/router.h"
#include "screens/auth/sign_in_fixture.h"
#include "startup/self_test.h"
#include "support/test_support.h"
#include "support/view_harness.h"

#include <QAccessible>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace tavrin;

namespace {

// A copy of what a control reported at the time of the walk. The checks on names and roles read
// these copies, so typing and toggling later in the test don't alter them.
struct BusEntry {
    QString objectName;
    QAccessible::Role role;
    QString name;
    bool password;
};

// Roles outside this list are still walked through but not recorded, so a new kind of control (a
// slider, say) has to be added here before the check for nameless controls covers it.
bool interactive(QAccessible::Role role) {
    return role == QAccessible::EditableText || role == QAccessible::Button || role == QAccessible::CheckBox ||
           role == QAccessible::RadioButton || role == QAccessible::ComboBox;
}

// The visible controls of the tree, in the order they are laid out.
void collect(QQuickItem* item, QList<BusEntry>& out) {
    // isVisible() is the effective visibility, so a hidden parent ends the walk for its whole
    // branch.
    if (!item || !item->isVisible()) return;
    // The cast to bool is needed because passwordEdit is an integer bit-field and brace
    // initialisation refuses a narrowing conversion.
    if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(item); iface && interactive(iface->role()))
        out.append({item->objectName(), iface->role(), iface->text(QAccessible::Name), bool(iface->state().passwordEdit)});
    // Children are visited even below a recorded control or an item with no accessible interface,
    // so a button nested in a field gets its own entry.
    const auto children = item->childItems();
    for (QQuickItem* c : children) collect(c, out);
}

}  // namespace

class TestLoginAccessibleNames : public QObject {
    Q_OBJECT
    std::unique_ptr<test::SignInFixture> m_fx;

private Q_SLOTS:
    void initTestCase() {
        test::isolateAppFolders();
        test::captureQmlWarnings();
        m_fx = std::make_unique<test::SignInFixture>();
        m_fx->reset();
    }
    // The dot destroys the fixture; the arrow in initTestCase calls the fixture's own reset().
    void cleanupTestCase() { m_fx.reset(); }

    void controlsAreNamedOnTheBus() {
        // Qt can leave accessibility inactive when no assistive client is connected, so it is
        // switched on before the engine creates any item.
        QAccessible::setActive(true);
        // The consent gate and the router are process-wide instances. Both are put in a known
        // state, and the route is built, before Main.qml loads and shows the current location.
        ConsentGateHostState::instance().resetForTesting();
        ConsentGateHostState::instance().start(true);
        Router::instance().resetForTesting();
        QCoro::waitFor(Router::instance().build());
        QQmlApplicationEngine engine;
        test::prepareViewEngine(engine);
        engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Tavrin/window/Main.qml")));
        // A QML load error leaves no root object, so this check also guards the first() below.
        QCOMPARE(engine.rootObjects().size(), 1);
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(Router::instance().location(), QStringLiteral("/auth/login"));
        // The window can be exposed before the sign-in screen is in its tree; walking it earlier
        // could give an empty list.
        QTRY_VERIFY(test::findItem(window, QStringLiteral("passwordField")));

        QList<BusEntry> entries;
        collect(window->contentItem(), entries);
        QStringList listing;
        for (const BusEntry& e : entries)
            listing << QStringLiteral("%1 [role %2%3]: \"%4\"")
                           .arg(e.objectName.isEmpty() ? QStringLiteral("(no object name)") : e.objectName)
                           .arg(int(e.role))
                           .arg(e.password ? QStringLiteral(", password") : QString())
                           .arg(e.name);
        qInfo().noquote() << "The sign-in's controls on the accessibility bus:\n  " + listing.join(QStringLiteral("\n  "));

        // Gives the first match in walk order, or nothing when the control is absent or hidden,
        // since collect() leaves hidden items out.
        auto byObject = [&](const QString& objectName) -> std::optional<BusEntry> {
            for (const BusEntry& e : entries)
                if (e.objectName == objectName) return e;
            return std::nullopt;
        };
        struct Expected { const char* objectName; QAccessible::Role role; QString name; bool password; };
        const Expected expected[] = {
            {"schoolCodeField", QAccessible::EditableText, QStringLiteral("Code établissement"), false},
            {"matriculeField", QAccessible::EditableText, QStringLiteral("Matricule"), false},
            {"passwordField", QAccessible::EditableText, QStringLiteral("Mot de passe"), true},
            {"passwordVisibilityButton", QAccessible::Button, QStringLiteral("Afficher le mot de passe"), false},
            {"loginButton", QAccessible::Button, QStringLiteral("Se connecter"), false},
        };
        for (const Expected& x : expected) {
            const auto e = byObject(QString::fromLatin1(x.objectName));
            // QVERIFY2 leaves the test function on failure, so the dereferences below are reached
            // with a value; the message names the missing control.
            QVERIFY2(e, x.objectName);
            QCOMPARE(e->role, x.role);
            QCOMPARE(e->name, x.name);
            QCOMPARE(e->password, x.password);
        }
        // Nothing the bus sees is nameless, and the self-test's own walk agrees.
        for (const BusEntry& e : entries) QVERIFY2(!e.name.trimmed().isEmpty(), qPrintable(e.objectName));
        const QStringList problems = selftest::checkObjectTree(window->contentItem(), QStringLiteral("sign-in"));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));

        // A typed password never reaches the bus while hidden: the field's value and text are one "•" per
        // character, and it still reads as the password field "Mot de passe".
        const QString typed = QStringLiteral("Pw-Zq9!xK");
        QQuickItem* field = test::findItem(window, QStringLiteral("passwordField"));
        // An item can't have active focus in an inactive window, so activation comes before the
        // click and the key events.
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        test::clickItem(field);
        QTRY_VERIFY(field->hasActiveFocus());
        // toLatin1() gives 0 for a character outside Latin-1, so the typed sample must stay within
        // that set.
        for (const QChar c : typed) QTest::keyClick(window, c.toLatin1());
        // The item itself holds the clear text. This proves the nine keys arrived, so the nine
        // bullets expected below stand for a real password and not an empty field.
        QCOMPARE(field->property("text").toString(), typed);
        QAccessibleInterface* typedInto = QAccessible::queryAccessibleInterface(field);
        QVERIFY(typedInto->state().passwordEdit);
        QCOMPARE(typedInto->text(QAccessible::Name), QStringLiteral("Mot de passe"));
        QCOMPARE(typedInto->text(QAccessible::Value), QString(typed.size(), QChar(0x2022)));
        QVERIFY(typedInto->textInterface());
        // The text interface is a second way to read the content. A masked Value doesn't prove
        // this one is masked, so it is read over its full length.
        QCOMPARE(typedInto->textInterface()->text(0, typedInto->textInterface()->characterCount()),
                 QString(typed.size(), QChar(0x2022)));

        // Shown in clear, the password field keeps its name; the toggle says what it does next.
        test::clickItem(test::findItem(window, QStringLiteral("passwordVisibilityButton")));
        // QAccessible owns the interface, so the test doesn't delete it; the same pointer is read
        // again after the field is hidden once more.
        QAccessibleInterface* pw = QAccessible::queryAccessibleInterface(test::findItem(window, QStringLiteral("passwordField")));
        QTRY_VERIFY(!pw->state().passwordEdit);
        QCOMPARE(pw->text(QAccessible::Name), QStringLiteral("Mot de passe"));
        QCOMPARE(pw->text(QAccessible::Value), typed);  // shown on screen, read on the bus
        QCOMPARE(QAccessible::queryAccessibleInterface(test::findItem(window, QStringLiteral("passwordVisibilityButton")))
                     ->text(QAccessible::Name),
                 QStringLiteral("Masquer le mot de passe"));
        test::clickItem(test::findItem(window, QStringLiteral("passwordVisibilityButton")));
        // Waits for the hidden state before reading the value, as the value may still be the clear
        // text until the toggle takes effect.
        QTRY_VERIFY(pw->state().passwordEdit);
        QCOMPARE(pw->text(QAccessible::Name), QStringLiteral("Mot de passe"));
        QVERIFY(pw->text(QAccessible::Value) != typed);

        const QString shot = QStringLiteral("/tmp/tavrin_login_accessible_names.png");
        QVERIFY(window->grabWindow().save(shot));
        qInfo().noquote() << "screenshot:" << shot;
        test::screenshot(window, QStringLiteral("login_accessible_names"));
        // Checked last so that warnings from loading, typing and both toggles count.
        QVERIFY2(test::qmlWarnings().isEmpty(), qPrintable(test::qmlWarnings().join(u'\n')));
    }
};

QTEST_MAIN(TestLoginAccessibleNames)
#include "tst_view_login_accessible_names.moc"
