// One screen of each role as a screen reader walks it over the accessibility bus: the tree from the window
// down (role, name and state per line, printed), held against the texts the window draws. Every text a
// person sees is read (by itself, or by the button, row or text that holds it), the page's title is a
// heading, and the self-test's checks pass on the screen with its content loaded.
#include "startup/self_test.h"
#include "support/app_view_fixture.h"

#include <QAccessible>
#include <QMetaEnum>

#include <algorithm>

using namespace tavrin;

namespace {

struct BusLine {
    QObject* object;
    QAccessible::Role role;
    QString name;
    QAccessible::State state;
};

void walkBus(QAccessibleInterface* iface, QList<BusLine>& out, int depth = 0) {
    if (!iface || !iface->isValid() || depth > 64 || iface->state().invisible) return;
    out.append({iface->object(), iface->role(), iface->text(QAccessible::Name), iface->state()});
    for (int i = 0; i < iface->childCount(); ++i) walkBus(iface->child(i), out, depth + 1);
}

QString describe(const BusLine& l) {
    QStringList states;
    if (l.state.disabled) states << QStringLiteral("disabled");
    if (l.state.checked) states << QStringLiteral("checked");
    if (l.state.focused) states << QStringLiteral("focused");
    if (l.state.passwordEdit) states << QStringLiteral("password");
    const QString role = QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(l.role));
    return QStringLiteral("%1 | %2 | %3").arg(role.isEmpty() ? QString::number(l.role) : role, l.name,
                                              states.join(u','));
}

bool seenInWindow(QQuickItem* item) {
    if (!item->isVisible() || item->width() < 1 || item->height() < 1) return false;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    if (!QRectF(QPointF(0, 0), item->window()->size()).contains(centre)) return false;
    for (QQuickItem* p = item; p; p = p->parentItem()) {
        if (p->opacity() <= 0.01) return false;
        if (p != item && p->clip() && !QRectF(0, 0, p->width(), p->height()).contains(p->mapFromScene(centre)))
            return false;
    }
    return true;
}

// The texts a person sees: every text item drawn inside the window (icons are glyphs, not texts).
void windowTexts(QQuickItem* item, QList<QQuickItem*>& out) {
    if (!item->isVisible()) return;
    const bool icon = QByteArray(item->metaObject()->className()).startsWith("Icon_QMLTYPE_");
    if (item->inherits("QQuickText") && !icon && !item->property("text").toString().trimmed().isEmpty() &&
        seenInWindow(item))
        out.append(item);
    const auto children = item->childItems();
    for (QQuickItem* c : children) windowTexts(c, out);
}

bool busy(QQuickItem* item) {
    if (!item->isVisible()) return false;
    if (item->inherits("QQuickBusyIndicator") && item->property("running").toBool()) return true;
    const auto children = item->childItems();
    return std::any_of(children.begin(), children.end(), busy);
}

}  // namespace

class TestScreensOnTheBus : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QAccessible::setActive(true); }

    void screenReadsAsDrawn_data() {
        QTest::addColumn<QString>("school");
        QTest::addColumn<QString>("matricule");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("heading");
        QTest::newRow("teacher") << QStringLiteral("DEMO01") << QStringLiteral("PROF001") << QStringLiteral("Demo-Prof-1") << QStringLiteral("/professeur/home") << QStringLiteral("Mes classes");
        QTest::newRow("parent") << QStringLiteral("DEMO01") << QStringLiteral("PAR001") << QStringLiteral("Demo-Parent-1") << QStringLiteral("/parent/home") << QStringLiteral("Notifications");
        QTest::newRow("supervisor") << QStringLiteral("DEMO01") << QStringLiteral("SURV001") << QStringLiteral("Demo-Surv-1") << QStringLiteral("/surveillant/home") << QStringLiteral("Actions");
        QTest::newRow("director") << QStringLiteral("DEMO01") << QStringLiteral("DIR001") << QStringLiteral("Demo-Dir-1") << QStringLiteral("/directeur/home") << QStringLiteral("Direction - Discipline");
        QTest::newRow("secretary") << QStringLiteral("DEMO01") << QStringLiteral("SEC001") << QStringLiteral("Demo-Sec-1") << QStringLiteral("/secretaire/home") << QStringLiteral("Gestion");
        QTest::newRow("cashier") << QStringLiteral("DEMO01") << QStringLiteral("CAIS001") << QStringLiteral("Demo-Cais-1") << QStringLiteral("/caissier/home") << QStringLiteral("Tranches");
    }
    void screenReadsAsDrawn() {
        QFETCH(QString, school);
        QFETCH(QString, matricule);
        QFETCH(QString, password);
        QFETCH(QString, route);
        QFETCH(QString, heading);
        test::AppViewFixture fx;
        fx.startApp();
        fx.signIn(school, matricule, password);
        QTRY_COMPARE_WITH_TIMEOUT(Router::instance().location(), route, 10000);

        QAccessibleInterface* top = QAccessible::queryAccessibleInterface(fx.window);
        QVERIFY(top);
        QList<BusLine> lines;
        const auto headingRead = [&] {
            lines.clear();
            walkBus(top, lines);
            return std::any_of(lines.begin(), lines.end(), [&](const BusLine& l) {
                return l.role == QAccessible::Heading && l.name == heading;
            });
        };
        QTRY_VERIFY_WITH_TIMEOUT(headingRead(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!busy(fx.scene()), 10000);
        QTest::qWait(500);  // the last page transition and list fill
        lines.clear();
        walkBus(top, lines);
        QStringList printed;
        for (const BusLine& l : lines) printed << describe(l);
        qInfo().noquote() << QStringLiteral("The %1's screen on the bus:\n  ").arg(QString::fromLatin1(QTest::currentDataTag())) +
                                 printed.join(QStringLiteral("\n  "));

        // Every text drawn is read: by itself, or by the bus item that holds it (a button, a row, a text).
        QSet<QObject*> onBus;
        for (const BusLine& l : lines) onBus.insert(l.object);
        QList<QQuickItem*> texts;
        windowTexts(fx.scene(), texts);
        QVERIFY(!texts.isEmpty());
        QStringList unread;
        for (QQuickItem* text : texts) {
            bool read = false;
            for (QQuickItem* p = text; p && !read; p = p->parentItem()) {
                if (!onBus.contains(p)) continue;
                QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(p);
                // Read by itself, or by an item the reader does not walk into (its name says it all).
                read = iface && !iface->text(QAccessible::Name).trimmed().isEmpty() &&
                       (p == text || iface->childCount() == 0);
            }
            if (!read) unread << text->property("text").toString();
        }
        QVERIFY2(unread.isEmpty(), qPrintable(QStringLiteral("drawn but not read: ") + unread.join(QStringLiteral(" / "))));

        // A list still refilled on a slow machine may hold, for a moment, rows on their way out: the tree is read
        // again until it holds no problem, and what stays is reported.
        QStringList problems;
        const auto checked = [&] {
            problems = selftest::checkObjectTree(fx.scene(), QString::fromLatin1(QTest::currentDataTag()));
            return problems.isEmpty();
        };
        if (!QTest::qWaitFor(checked, 5000)) qInfo("the tree still holds problems after 5 s");
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
        test::screenshot(fx.window, QStringLiteral("on_the_bus_") + QString::fromLatin1(QTest::currentDataTag()));
        TAVRIN_NO_QML_WARNINGS();
        fx.stop();
    }
};

QTEST_MAIN(TestScreensOnTheBus)
#include "tst_view_screens_on_the_bus.moc"
