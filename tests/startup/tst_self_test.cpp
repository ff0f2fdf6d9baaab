// The checks of `--self-test` over small QML files: each fault is found and named, and a good file passes.
#include "platform/preferences_store.h"
#include "services/secure_storage_service.h"
#include "startup/self_test.h"
#include "support/await.h"
#include "support/test_support.h"
#include "support/view_harness.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QDir>
#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace tavrin;

namespace {

// Every item of a tree (popups aside) whose accessible role is `role`.
QList<QAccessibleInterface*> withRole(QQuickItem* root, QAccessible::Role role) {
    // The item itself comes before its descendants, and a null root gives an empty list, so the
    // result of a failed lookup can be passed straight in.
    QList<QAccessibleInterface*> out;
    if (!root) return out;
    // An item with no accessible interface is left out but not a dead end: its children are still
    // walked below.
    if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(root); iface && iface->role() == role)
        out.append(iface);
    const auto children = root->childItems();
    for (QQuickItem* c : children) out += withRole(c, role);
    return out;
}

// What the toolkit's own accessible item gives a list row: a name and a role, no press. Given to the items
// named "toolkitRow", asked before the app's own.
class ToolkitRow : public QAccessibleObject {
public:
    // `actionInterface()` is not answered by this class, since it overrides no `interface_cast`.
    // That absence is what "no press" means to whoever reads the row.
    explicit ToolkitRow(QObject* o) : QAccessibleObject(o) {}
    QAccessibleInterface* parent() const override {
        auto* item = qobject_cast<QQuickItem*>(object());
        // The cast gives null when the object is gone or is no visual item. Such a row, like one
        // without a parent item, reports no parent.
        return item && item->parentItem() ? QAccessible::queryAccessibleInterface(item->parentItem()) : nullptr;
    }
    // The row is a leaf: no child at any index, a count of 0 and -1 for any lookup must agree with
    // each other.
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    // Only the name is answered, from the item's `text` property; a description, value or help
    // text comes back empty.
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? object()->property("text").toString() : QString();
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    // No flag is set, so the row never says it is disabled or invisible, whatever its item's
    // state.
    QAccessible::State state() const override { return {}; }
};

// Null means "not mine", and Qt then goes on to the next factory. The class name is ignored; the
// choice rests on `objectName` alone, so a fixture opts in by naming its item. The new interface
// belongs to Qt's accessibility cache, which deletes it.
QAccessibleInterface* toolkitRowFactory(const QString&, QObject* o) {
    return o && o->objectName() == u"toolkitRow" ? new ToolkitRow(o) : nullptr;
}

// Stands for the user's own keyring.
class UserSecureStore : public SecureStore {
public:
    // The body never suspends, so the answer is ready as soon as the call returns. Asking
    // `contains` first keeps a stored empty value apart from a missing key.
    QCoro::Task<SecureReadResult> read(QString key) override {
        co_return entries.contains(key) ? SecureReadResult::found(entries.value(key)) : SecureReadResult::notFound();
    }
    QCoro::Task<> write(QString key, QString value) override {
        entries.insert(key, value);
        co_return;
    }
    QCoro::Task<> remove(QString key) override {
        entries.remove(key);
        co_return;
    }
    // Public so that the sandbox test can fill it and look into it directly, without going through
    // the service under test.
    QHash<QString, QString> entries;
};

}  // namespace

// One engine and one window serve all the tests. Members are destroyed in reverse order, so the
// folder with the fixtures outlives the engine that loads from it.
class TestSelfTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;

    // Writes the source to `<name>.qml` in the temporary folder, replacing a file of that name,
    // and gives its URL, or an empty URL if the file can't be opened. `f` is flushed and closed on
    // return, before the caller can load the file.
    QUrl writeFixture(const QString& name, const QByteArray& qml) {
        const QString path = m_dir.filePath(name + QStringLiteral(".qml"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
        f.write(qml);
        return QUrl::fromLocalFile(path);
    }

private Q_SLOTS:
    void initTestCase() {
        // Must come first, before the engine or a test opens anything in the app's folders.
        test::isolateAppFolders();
        QVERIFY(m_dir.isValid());
        m_engine = std::make_unique<QQmlEngine>();
        test::prepareViewEngine(*m_engine);
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(800, 600);
        m_window->show();
        // Qt asks the factory installed last first, so this stays at the end: one installed after
        // it would answer for the "toolkitRow" items instead.
        QAccessible::installFactory(&toolkitRowFactory);
    }
    void cleanupTestCase() {
        // The window goes before the engine, since items in it may still have bindings that run in
        // that engine.
        m_window.reset();
        m_engine.reset();
        closePreferences();
    }

    // Each fixture is built into the window and walked as the self-test walks a page; `expected` are parts
    // of the problem lines (none: the file passes).
    void objectTree_data() {
        QTest::addColumn<QByteArray>("qml");
        // Parts of one and the same problem line, not one entry per problem: the item's type and
        // name, how it is clicked, and what is wrong.
        QTest::addColumn<QStringList>("expected");

        // The row also shows that an `Icon` with a bad name brings no second complaint, because
        // exactly one problem is accepted.
        QTest::newRow("unknown icon name")
            << QByteArray("import QtQuick\nimport Tavrin\nItem {\n  Icon { name: \"no_such_glyph\" }\n}\n")
            << QStringList{QStringLiteral("icon name \"no_such_glyph\" is not in the icon font")};
        QTest::newRow("button without text or name")
            << QByteArray("import QtQuick\nimport QtQuick.Controls\nItem {\n  Button { objectName: \"bare\" }\n}\n")
            << QStringList{QStringLiteral("Button \"bare\""), QStringLiteral("has no accessible name")};
        // "close" is a known glyph (the good file uses it too), so the missing name is the only
        // fault. An icon as content does not count as a name.
        QTest::newRow("icon-only tool button without a name")
            << QByteArray("import QtQuick\nimport QtQuick.Controls\nimport Tavrin\nItem {\n"
                          "  ToolButton { objectName: \"iconOnly\"; contentItem: Icon { name: \"close\" } }\n}\n")
            << QStringList{QStringLiteral("ToolButton \"iconOnly\""), QStringLiteral("has no accessible name")};
        // The fault is reported on the `Rectangle` around the `MouseArea`, so the line names
        // "tile", the item a user sees as clickable.
        QTest::newRow("clickable area off the bus")
            << QByteArray("import QtQuick\nItem {\n  Rectangle { objectName: \"tile\"; width: 40; height: 40\n"
                          "    MouseArea { anchors.fill: parent; onClicked: parent.color = \"red\" } }\n}\n")
            << QStringList{QStringLiteral("Rectangle \"tile\""), QStringLiteral(", clicked through a MouseArea,"),
                           QStringLiteral("is not on the accessibility bus")};
        // What QML sets is not what the bus reads: a plain password TextField loses its name below QML.
        QTest::newRow("plain password field")
            << QByteArray("import QtQuick\nimport QtQuick.Controls\nItem {\n"
                          "  TextField { objectName: \"secret\"; echoMode: TextInput.Password;"
                          " Accessible.name: \"Mot de passe\" }\n}\n")
            << QStringList{QStringLiteral("TextField \"secret\""), QStringLiteral("has no accessible name")};
        // The text sets nothing of `Accessible`. In the good file a bare `Text` passes because it
        // is marked `Accessible.ignored`, or because it is the content of a named button.
        QTest::newRow("plain text off the bus")
            << QByteArray("import QtQuick\nItem {\n  Text { objectName: \"emptyLine\"; text: \"Aucun élève\" }\n}\n")
            << QStringList{QStringLiteral("Text \"emptyLine\""),
                           QStringLiteral("is a visible text that the accessibility bus does not carry")};
        // Unlike "tile", this card has a role and a name, so it is on the bus and only the press
        // is missing. The same card with `Accessible.onPressAction` is in the good file and
        // passes.
        QTest::newRow("clicked card without a press")
            << QByteArray("import QtQuick\nItem {\n  Rectangle { objectName: \"card\"; width: 40; height: 40\n"
                          "    Accessible.role: Accessible.Button; Accessible.name: \"Voir\"\n"
                          "    MouseArea { anchors.fill: parent; onClicked: parent.color = \"red\" } }\n}\n")
            << QStringList{QStringLiteral("Rectangle \"card\""), QStringLiteral(", clicked through a MouseArea,"),
                           QStringLiteral("has no press action on the accessibility bus")};
        // A row that opens a page, read through an accessible item with no press (as the toolkit's own).
        QTest::newRow("clicked list row without a press")
            << QByteArray("import QtQuick\nimport QtQuick.Controls\nItem {\n"
                          "  ItemDelegate { objectName: \"toolkitRow\"; text: \"1ère A\"; onClicked: text = \"\" }\n}\n")
            << QStringList{QStringLiteral("ItemDelegate \"toolkitRow\""),
                           QStringLiteral("has no press action on the accessibility bus")};
        // A page is read through the toolkit's own accessible page, which never says "disabled".
        QTest::newRow("disabled item read as enabled")
            << QByteArray("import QtQuick\nimport QtQuick.Controls\nItem {\n"
                          "  Page { objectName: \"form\"; width: 100; height: 100; enabled: false }\n}\n")
            << QStringList{QStringLiteral("Page \"form\""),
                           QStringLiteral("is disabled but the accessibility bus reports it enabled")};
        // Holds the near misses of the rows above, which must not be reported: a disabled
        // `MouseArea` with a click handler, an ignored text, a button whose inner `Text` repeats
        // its name, a disabled button, a password field built on `TavTextField`. A check made too
        // strict shows up here first.
        QTest::newRow("good file")
            << QByteArray("import QtQuick\nimport QtQuick.Controls\nimport Tavrin\nColumn {\n"
                          "  Icon { name: \"cloud_off\" }\n"
                          "  TavFilledButton { text: \"Se connecter\" }\n"
                          "  ToolButton {\n    contentItem: Icon { name: \"close\" }\n    Accessible.name: \"Fermer\"\n  }\n"
                          "  TavTextField { label: \"Matricule\" }\n"
                          "  TavTextField { label: \"Mot de passe\"; echoMode: TextInput.Password }\n"
                          "  CheckBox { text: \"J'accepte\"; Accessible.name: text }\n"
                          "  OfflineBanner { }\n"
                          "  NumberedStudentCheckboxList { width: 300; height: 200;"
                          " students: ListModel { ListElement { name: \"Mbuyi Ange\"; ticked: false }"
            " ListElement { name: \"Ilunga Paul\"; ticked: true } } }\n"
                          "  MouseArea { width: 10; height: 10; enabled: false; onClicked: {} }\n"
                          "  TavText { text: \"Aucun parent trouvé.\" }\n"
                          "  Label { text: \"Matricule\" }\n"
                          "  Text { text: \"T\"; Accessible.ignored: true }\n"
                          "  Button { text: \"Voir\"; Accessible.name: text; contentItem: Text { text: \"Voir\" } }\n"
                          "  TavFilledButton { text: \"Envoyer\"; enabled: false }\n"
                          "  ItemDelegate { text: \"Convoquer un parent\"; Accessible.name: text; onClicked: {} }\n"
                          "  TabBar { TabButton { text: \"Lundi\"; Accessible.name: text } TabButton { text: \"Mardi\"; Accessible.name: text } }\n"
                          "  Rectangle { width: 40; height: 40; Accessible.role: Accessible.Button;"
                          " Accessible.name: \"Voir\"; Accessible.onPressAction: color = \"red\"\n"
                          "    MouseArea { anchors.fill: parent; onClicked: parent.color = \"red\" } }\n"
                          "}\n")
            << QStringList{};
    }
    void objectTree() {
        QFETCH(QByteArray, qml);
        QFETCH(QStringList, expected);
        // The row's name becomes the file name, "good file" giving `good_file.qml`. A URL of its
        // own per row matters because the engine caches components by URL and would otherwise
        // serve an earlier row's source.
        const QUrl url = writeFixture(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'), qml);
        QVERIFY(url.isValid());
        bool built = false;
        const QStringList problems = selftest::checkQmlFile(*m_engine, *m_window, url, &built);
        // A fixture that does not build would fail for its own QML error, not for the fault it
        // stands for, so this is checked before the problems are counted.
        QVERIFY2(built, qPrintable(problems.join(u'\n')));
        if (expected.isEmpty()) {
            QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
            return;
        }
        // Exactly one: a second complaint about the same fixture fails the row too. It also makes
        // `first()` below valid.
        QCOMPARE(problems.size(), 1);
        for (const QString& part : expected) QVERIFY2(problems.first().contains(part), qPrintable(problems.first()));
    }

    // The static scan finds icon names in any text of an icon binding, both sides of a choice included,
    // and leaves other texts alone.
    void iconNamesInSource_data() {
        QTest::addColumn<QString>("qml");
        // The expected starts of the problem lines, in the order in which they are reported.
        QTest::addColumn<QStringList>("unknown");
        QTest::newRow("icon name") << QStringLiteral("Icon {\n  name: \"nope_icon\"\n}\n")
                                   << QStringList{QStringLiteral("f.qml:2: icon name \"nope_icon\"")};
        // "home" is known and "hoome" is not, so one binding with two texts gives one problem.
        QTest::newRow("one side of a choice")
            << QStringLiteral("Item {\n  property string iconName: on ? \"home\" : \"hoome\"\n}\n")
            << QStringList{QStringLiteral("f.qml:2: icon name \"hoome\"")};
        // The same unknown word passes here: `name` holds an icon name inside an `Icon`, not
        // inside a `Text`.
        QTest::newRow("name of another type") << QStringLiteral("Text {\n  name: \"hoome\"\n}\n") << QStringList{};
        // Two traps: a misspelt icon in a comment, and a property called `icon` whose type is
        // `color`, so that "red" is no icon name.
        QTest::newRow("comment and colour")
            << QStringLiteral("Item {\n  // icon: \"hoome\"\n  property color icon: \"red\"\n}\n") << QStringList{};
        QTest::newRow("known names") << QStringLiteral("Icon { name: \"home\" }\nX { activeIcon: \"school\" }\n")
                                     << QStringList{};
    }
    void iconNamesInSource() {
        QFETCH(QString, qml);
        QFETCH(QStringList, unknown);
        // The source is passed as text and no file is read; "f.qml" only labels the problem lines.
        const QStringList problems = selftest::unknownIconNamesInSource(QStringLiteral("f.qml"), qml);
        // Equal sizes are required first, since a failed comparison leaves the test and
        // `problems[i]` below then stays in range.
        QCOMPARE(problems.size(), unknown.size());
        for (qsizetype i = 0; i < unknown.size(); ++i)
            QVERIFY2(problems[i].startsWith(unknown[i]), qPrintable(problems[i]));
    }

    void missingPages() {
        const QUrl present = writeFixture(QStringLiteral("Present"), "import QtQuick\nItem {}\n");
        // Only the path is made up; nothing is written there.
        const QUrl absent = QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("Absent.qml")));
        const QUrl inApp(QStringLiteral("qrc:/qt/qml/Tavrin/screens/auth/LoginScreen.qml"));
        const QUrl notInApp(QStringLiteral("qrc:/qt/qml/Tavrin/screens/nobody/NobodyShell.qml"));
        QCOMPARE(selftest::missingPages({present, inApp}), QStringList{});
        // Of five URLs, `present` and `inApp` pass. The other three are reported in the order
        // given, the empty URL last, so an empty URL counts as a missing page and is not skipped.
        const QStringList problems = selftest::missingPages({present, absent, inApp, notInApp, QUrl()});
        QCOMPARE(problems.size(), 3);
        QVERIFY2(problems[0].contains(QStringLiteral("Absent.qml: page file is missing")), qPrintable(problems[0]));
        // For a page in the app's resources the line drops the `qrc:/qt/qml/Tavrin/` prefix and
        // starts at `screens/`.
        QCOMPARE(problems[1], QStringLiteral("screens/nobody/NobodyShell.qml: page file is missing (a route or tab points at it)"));
        // The whole run fails on a missing page even when every file passes.
        QCOMPARE(selftest::run(*m_engine, {present}, {present}), 0);
        // The first list is the same as in the call above and passes there, so the 1 can only come
        // from `absent` in the second list.
        QCOMPARE(selftest::run(*m_engine, {present}, {present, absent}), 1);
    }

    // On the bus: the password field by its label (still a password field), the offline band by its text,
    // each check box of the student list by its child's name.
    void namesOnTheBus() {
        const QUrl url = writeFixture(QStringLiteral("Bus"),
            "import QtQuick\nimport QtQuick.Controls\nimport Tavrin\nColumn {\n"
            "  property bool hidden: true\n"
            "  TavTextField { objectName: \"pw\"; label: \"Mot de passe\";"
            " echoMode: parent.hidden ? TextInput.Password : TextInput.Normal }\n"
            "  OfflineBanner { objectName: \"band\"; lastUpdateText: \"12/03/2025 08:15\" }\n"
            "  NumberedStudentCheckboxList { objectName: \"list\"; width: 300; height: 200;"
            " students: ListModel { ListElement { name: \"Mbuyi Ange\"; ticked: false }"
            " ListElement { name: \"Ilunga Paul\"; ticked: true } } }\n"
            "  NumberedStudentItem { objectName: \"row\"; studentName: \"Kasongo Marie\";"
            " trailing: CheckBox { objectName: \"rowBox\" } }\n"
            "}\n");
        // The synchronous load lets `create()` be called right away, with no wait for the
        // component to become ready.
        QQmlComponent component(m_engine.get(), url, QQmlComponent::PreferSynchronous);
        std::unique_ptr<QObject> obj(component.create());
        QVERIFY2(obj, qPrintable(component.errorString()));
        auto* root = qobject_cast<QQuickItem*>(obj.get());
        // This sets the visual parent only. `obj` still owns the tree and deletes it at the end of
        // the test, while the window lives on.
        root->setParentItem(m_window->contentItem());
        // Without a screen reader running, Qt may leave accessibility inactive, so the test turns
        // it on itself.
        QAccessible::setActive(true);
        QCoreApplication::processEvents();

        auto* pw = test::findItem(root, QStringLiteral("pw"));
        // The same interface is read again after each switch below, so the test sees the state
        // followed live, not taken once at creation.
        QAccessibleInterface* pwIface = QAccessible::queryAccessibleInterface(pw);
        QVERIFY(pwIface);
        QCOMPARE(pwIface->text(QAccessible::Name), QStringLiteral("Mot de passe"));
        QVERIFY(pwIface->state().passwordEdit);
        // Shown and hidden again: the name stays, the password state follows the echo mode.
        root->setProperty("hidden", false);
        // No event needs processing first: setting `hidden` on the root runs the `echoMode`
        // binding at once.
        QVERIFY(!pwIface->state().passwordEdit);
        root->setProperty("hidden", true);
        QCOMPARE(pwIface->text(QAccessible::Name), QStringLiteral("Mot de passe"));
        QVERIFY(pwIface->state().passwordEdit);

        QAccessibleInterface* band = QAccessible::queryAccessibleInterface(test::findItem(root, QStringLiteral("band")));
        QVERIFY(band);
        QCOMPARE(band->role(), QAccessible::StaticText);
        // The name is the band's fixed wording followed by the `lastUpdateText` set in the
        // fixture.
        QCOMPARE(band->text(QAccessible::Name),
                 QStringLiteral("Données hors ligne - dernière mise à jour : 12/03/2025 08:15"));

        // The fixture does not set this name; it belongs to an item inside the student list
        // component.
        auto* list = test::findItem(root, QStringLiteral("studentCheckList"));
        QVERIFY(list);
        QStringList boxNames;
        // The rows may be created some time after the list, so the tree is walked again until both
        // boxes are there or the wait runs out.
        QTRY_COMPARE(withRole(list, QAccessible::CheckBox).size(), 2);
        for (QAccessibleInterface* box : withRole(list, QAccessible::CheckBox)) boxNames << box->text(QAccessible::Name);
        // The order of child items need not be the order of the rows, so the names are compared
        // sorted.
        boxNames.sort();
        QCOMPARE(boxNames, (QStringList{QStringLiteral("Ilunga Paul"), QStringLiteral("Mbuyi Ange")}));

        QAccessibleInterface* rowBox =
            QAccessible::queryAccessibleInterface(test::findItem(root, QStringLiteral("rowBox")));
        QVERIFY(rowBox);
        // The box has no text of its own; its name comes from the `studentName` of the row it is
        // placed in.
        QCOMPARE(rowBox->text(QAccessible::Name), QStringLiteral("Kasongo Marie"));
    }

    // While the sandbox lives, the app's stores are a fresh folder and an empty secure store; afterwards the
    // user's own are back, untouched.
    void sandboxKeepsTheUsersStores() {
        // A store left open by an earlier test would keep being used; closed, it is opened afresh
        // at the default path by the next `preferences()` call.
        closePreferences();
        const QString userPrefs = defaultPreferencesPath();
        preferences().set(QStringLiteral("user.key"), QStringLiteral("kept"));
        closePreferences();
        // Shared, so that the test still holds the store and can inspect it once the sandbox is
        // gone.
        auto userSecure = std::make_shared<UserSecureStore>();
        userSecure->entries.insert(QStringLiteral("session"), QStringLiteral("the user's"));
        SecureStorageService::instance().setStoreForTesting(userSecure);
        const QByteArray userData = qgetenv("XDG_DATA_HOME");
        {
            // The inner block sets the sandbox's lifetime: its destructor puts the user's stores
            // back at the closing brace, before the checks that follow.
            selftest::Sandbox sandbox;
            QVERIFY(sandbox.ok());
            // The added slash keeps a sibling from matching: with the folder `/tmp/a`, a path
            // under `/tmp/ab` must not pass.
            QVERIFY(defaultPreferencesPath().startsWith(sandbox.folder() + u'/'));
            QVERIFY(!preferences().getString(QStringLiteral("user.key")));
            // A key the user's store never had, so a leak out of the sandbox shows afterwards as
            // an extra entry.
            preferences().set(QStringLiteral("self.test"), QStringLiteral("scratch"));
            QVERIFY(!test::await(SecureStorageService::instance().read(QStringLiteral("session"))).has_value());
            // The same key as the user's on purpose: if this write reached the real store, it
            // would replace "the user's" and the check after the block would fail.
            test::await(SecureStorageService::instance().write(QStringLiteral("session"), QStringLiteral("scratch")));
        }
        QCOMPARE(qgetenv("XDG_DATA_HOME"), userData);
        QCOMPARE(defaultPreferencesPath(), userPrefs);
        QCOMPARE(preferences().getString(QStringLiteral("user.key")), QStringLiteral("kept"));
        QVERIFY(!preferences().getString(QStringLiteral("self.test")));
        // Read from the store object itself, not through the service, so this holds whichever
        // store the service uses by now.
        QCOMPARE(userSecure->entries.value(QStringLiteral("session")), QStringLiteral("the user's"));
        // The service is one instance for the whole process, so the test's store must not stay in
        // it.
        SecureStorageService::instance().setStoreForTesting(nullptr);
    }
};

// Qt Test runs `initTestCase` first, then the tests in the order declared, then `cleanupTestCase`.
// A slot ending in `_data` is no test of its own: it supplies the rows for the test it is named
// after.
QTEST_MAIN(TestSelfTest)
#include "tst_self_test.moc"
