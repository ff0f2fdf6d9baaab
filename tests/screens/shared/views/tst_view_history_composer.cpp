// The discipline history and the message composer on the real display, as the homes will show them: the
// history pushed over a role's frame (AdaptiveShell) on the app's page stack by an "Historique disciplinaire"
// button, the composer opened from the messages tab, against the demo school of the stand-in, at 1280 and
// 600 wide. Screenshots go to TAVRIN_SCREENSHOT_DIR when it is set.
#include "support/app_view_fixture.h"
#include "kit/notice_host.h"
#include "platform/link_monitor.h"
#include "routing/page_stack.h"
#include "screens/shared/discipline_history_screen.h"
#include "routing/router.h"
#include "support/desktop_double.h"

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QTest>

using namespace tavrin;
using tavrin::test::findShown;
using tavrin::test::findClickable;
using tavrin::test::shownTexts;

namespace {

// Builds the JSON of a stored session. The three values go in unescaped, so they must not contain
// a quote or a backslash. The arg() call with several strings replaces all the places in one pass,
// so a percent sign in a value is not taken for another place.
QString demoSession(const QString& userId, const QString& role, const QString& name) {
    return QStringLiteral(R"({"userId":"%1","role":"%2","schoolId":"5c2e9f0a-0d6b-4e43-9a59-000000000001","fullName":"%3","schoolName":"Complexe Scolaire Démo","matricule":null})")
        .arg(userId, role, name);
}
const QString kDirector = demoSession(QStringLiteral("5c2e9f0a-0d6b-4e43-9a59-100000000004"),
                                      QStringLiteral("Directeur_Discipline"), QStringLiteral("Tshisekedi Marie"));
const QString kSecretary = demoSession(QStringLiteral("5c2e9f0a-0d6b-4e43-9a59-100000000005"),
                                       QStringLiteral("Secretaire_Prefet"), QStringLiteral("Mbuyi Claire"));

// A role's home as the director's and the secretary's will be: a page with the history's button, and the
// messages tab.
const QByteArray kHome = R"(
import QtQuick
import QtQuick.Controls
import Tavrin
Page {
    objectName: "testHome"
    ShellState { id: shellState; count: frame.count }
    AdaptiveShell {
        id: frame
        objectName: "testFrame"
        anchors.fill: parent
        currentIndex: shellState.currentIndex
        onTap: index => shellState.onTap(index)
        items: [
            { icon: "history_edu", activeIcon: "history_edu", label: "Actions" },
            { icon: "mail_outline", activeIcon: "mail_outline", label: "Messages" }
        ]
        pages: [
            Component {
                Page {
                    OutlineListButton {
                        objectName: "historyButton"
                        y: 24
                        text: "Historique disciplinaire"
                        onClicked: PageStack.push(Qt.resolvedUrl("qrc:/qt/qml/Tavrin/screens/shared/DisciplineHistoryScreen.qml"))
                    }
                }
            },
            Component { MessagesScreen {} }
        ]
    }
}
)";

// The shown item named `objectName` whose own sibling text reads `text` (a card's click area by its label).
QQuickItem* findCardOf(QQuickItem* root, const QString& area, const QString& text) {
    if (!root || !root->isVisible()) return nullptr;
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == area && child->isVisible()) {
            QStringList names;
            shownTexts(root, QStringLiteral("className"), names);
            shownTexts(root, QStringLiteral("studentName"), names);
            if (names.contains(text)) return child;
        }
        if (QQuickItem* found = findCardOf(child, area, text)) return found;
    }
    return nullptr;
}

}  // namespace


// Types a text into the focused field, one key event with its text per character.
void typeText(QWindow* window, const QString& text) {
    // Walks UTF-16 units, which suits the accented French texts used here; a character outside the
    // basic plane would arrive as two halves.
    for (const QChar c : text) {
        // The character travels as the event's text with an unknown key code, so "é" or "à" does
        // not depend on the keyboard layout.
        QTest::sendKeyEvent(QTest::Press, window, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, window, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// One started application serves both tests at both widths. Each case therefore sets the link up
// first and builds its own home on an emptied page stack through openHome.
class TestHistoryComposerView : public QObject {
    Q_OBJECT

    test::AppViewFixture m_fx;
    // Shared with the fixture, so changing its up flag takes the running app offline or back
    // online.
    std::shared_ptr<test::SwitchLink> m_link = std::make_shared<test::SwitchLink>();
    // Compiled once and pushed anew by each openHome. It belongs to the fixture's engine, so it
    // has to be released before that engine stops.
    std::unique_ptr<QQmlComponent> m_home;

    QQuickItem* root() const { return m_fx.window->contentItem(); }
    QStringList texts(const QString& name) const {
        QStringList out;
        shownTexts(root(), name, out);
        return out;
    }
    QQuickItem* shown(const QString& name) const { return findShown(root(), name); }
    QQuickItem* button(const QString& text) const { return findClickable(root(), text); }
    // Leaves the stack with the home alone, at depth 1, for the given user and width. The session
    // is replaced before the push, so that the screens the home creates find the new user.
    void openHome(const QString& session, int width) {
        PageStack::instance().clear();
        // The old pages must be off the stack first, or the depth check after the push could be
        // met by them.
        QTRY_COMPARE(PageStack::instance().depth(), 0);
        m_fx.secure->entries.insert(QStringLiteral("user_session"), session);
        m_fx.window->resize(width, 800);
        QVERIFY(PageStack::instance().push(QVariant::fromValue(m_home.get())));
        QTRY_VERIFY(findShown(root(), QStringLiteral("testHome")));
        QTRY_COMPARE(PageStack::instance().depth(), 1);
        waitStackSettled();
    }
    // The extra 200 ms leave time for the last frames of a transition, so that a click after this
    // lands on an item at rest.
    void waitStackSettled() {
        QTRY_VERIFY_WITH_TIMEOUT(m_fx.stackSettled(), 10000);
        QTest::qWait(200);
    }
    // Needs the home on top of the stack. It goes through the home's button, so the push by URL is
    // tested as well; depth 2 is the home plus the history.
    void openHistory() {
        QTRY_VERIFY(shown(QStringLiteral("historyButton")));
        waitStackSettled();
        test::clickItem(shown(QStringLiteral("historyButton")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("disciplineHistoryScreen")), 10000);
        QTRY_COMPARE(PageStack::instance().depth(), 2);
        QTest::qWait(500);  // the push's transition
    }
    void noWarnings() { TAVRIN_NO_QML_WARNINGS(); }  // cleared, so one case's warning fails that case alone

private Q_SLOTS:
    void initTestCase() {
        // 11:00 UTC is noon in Kinshasa, far from midnight, so the day is 4 March in both zones.
        // The backend is given the same date below, which keeps the app's today and the demo
        // records together.
        Clock::instance().setFake(test::utc(2026, 3, 4, 11, 0));
        const std::chrono::year_month_day today{std::chrono::year(2026), std::chrono::month(3), std::chrono::day(4)};
        m_fx.startSignedIn(kDirector, {.size = QSize(), .backendToday = today, .link = m_link});
        m_home = std::make_unique<QQmlComponent>(m_fx.engine.get());
        m_home->setData(kHome, QUrl(QStringLiteral("qrc:/viewtest/TestHome.qml")));
        QVERIFY2(m_home->isReady(), qPrintable(m_home->errorString()));
    }
    // Taken down in reverse: the pages leave the stack, then their component goes, then the
    // fixture with its engine, and the real clock comes back last.
    void cleanupTestCase() {
        PageStack::instance().clear();
        m_home.reset();
        m_fx.stop();
        Clock::instance().setReal();
    }
    // Runs before each data row. The cases wait for exact notice texts, which an old notice could
    // satisfy too early.
    void init() { NoticeHost::instance().clear(); }

    // The history pushed over the home: today's cards in Kinshasa time, the chips, another day in the
    // calendar, a deletion through the dialog, the offline band from the copy; the back arrow pops it.
    void history_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("1280") << 1280;
        QTest::newRow("600") << 600;
    }
    void history() {
        QFETCH(int, width);
        const QString w = QString::number(width);
        m_link->up = true;
        openHome(kDirector, width);
        openHistory();
        QTRY_COMPARE_WITH_TIMEOUT(texts(QStringLiteral("historyHeadline")).size(), 4, 30000);
        QCOMPARE(texts(QStringLiteral("historyHeadline")),
                 (QStringList{"Amani Kalala (1ère A)", "Bisimwa Nsimba (1ère A)", "Gloire Mutombo (—)", "Esther Lunda (2ème B)"}));
        // Same positions as the headlines above: the second card is Bisimwa Nsimba at 07h40. The
        // order is not by time, so both lists are compared entry by entry.
        QCOMPARE(texts(QStringLiteral("historyTime")), (QStringList{"09h15", "07h40", "11h05", "07h55"}));
        QVERIFY(texts(QStringLiteral("historyAuthor")).contains(QStringLiteral("Par : Automatique")));
        // Two lines for four cards: a card without a motif shows no such line.
        QCOMPARE(texts(QStringLiteral("historyMotif")),
                 (QStringList{"Motif : Bavardages répétés en classe", "Motif : Bagarre dans la cour pendant la récréation"}));
        QTest::qWait(300);
        test::screenshot(m_fx.window, QStringLiteral("history_") + w);

        test::clickItem(shown(QStringLiteral("typeChip_Retard")));
        // The second and fourth of the four cards, in the same relative order.
        QTRY_COMPARE(texts(QStringLiteral("historyHeadline")),
                     (QStringList{"Bisimwa Nsimba (1ère A)", "Esther Lunda (2ème B)"}));
        QTest::qWait(200);
        test::screenshot(m_fx.window, QStringLiteral("history_retard_") + w);
        test::clickItem(shown(QStringLiteral("typeChip_Tous")));
        QTRY_COMPARE(texts(QStringLiteral("historyHeadline")).size(), 4);

        // Yesterday in the calendar: the two actions of 3 March.
        auto* page = shown(QStringLiteral("disciplineHistoryScreen"));
        // The screen's C++ state is a child of its item; through it the test reaches the calendar
        // without having to find the cells on screen.
        auto* model = page->findChild<DisciplineHistoryScreenState*>();
        QVERIFY(model);
        // Cells count from 0 and the month begins after the empty ones, so day d is at
        // leadingEmptyCells() + d - 1. That gives + 2 for the 3rd; from there cell - 2 is the 1st,
        // cell + 1 the 4th and cell + 2 the 5th.
        const int cell = model->calendar()->leadingEmptyCells() + 2;  // 3 March
        QVERIFY(QMetaObject::invokeMethod(model->calendar(), "tapCell", Q_ARG(int, cell)));
        QTRY_COMPARE(texts(QStringLiteral("historyHeadline")),
                     (QStringList{"Amani Kalala (1ère A)", "Héritier Banza (3ème A)"}));
        // A Sunday can be chosen: 1 March, three days before, has one sending home.
        QVERIFY(QMetaObject::invokeMethod(model->calendar(), "tapCell", Q_ARG(int, cell - 2)));
        QTRY_COMPARE(texts(QStringLiteral("historyHeadline")), QStringList{"Israël Kazadi (3ème A)"});
        // Tomorrow has none.
        QVERIFY(QMetaObject::invokeMethod(model->calendar(), "tapCell", Q_ARG(int, cell + 2)));
        QTRY_COMPARE(texts(QStringLiteral("historyEmptyText")), QStringList{"Aucune action disciplinaire ce jour."});
        QTest::qWait(200);
        test::screenshot(m_fx.window, QStringLiteral("history_empty_") + w);
        QVERIFY(QMetaObject::invokeMethod(model->calendar(), "tapCell", Q_ARG(int, cell + 1)));  // back to today
        QTRY_COMPARE(texts(QStringLiteral("historyHeadline")).size(), 4);

        // Deleting the first card: the dialog, then the card goes and the notice shows.
        QList<QQuickItem*> deletes;
        // Gathers every visible delete button, depth first, where the finders return one item. It
        // is a std::function because a lambda held in auto could not call itself by name.
        std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
            if (!item || !item->isVisible()) return;
            if (item->objectName() == QLatin1String("deleteLogButton")) deletes << item;
            for (QQuickItem* c : item->childItems()) collect(c);
        };
        // The list is emptied and filled again on each poll: cards may be rebuilt after the change
        // of day, and pointers from an earlier walk could be stale.
        QTRY_VERIFY([&] { deletes.clear(); collect(root()); return deletes.size() == 4; }());
        test::clickItem(deletes.first());  // Amani Kalala's convocation, also in the demo parent's day
        QTRY_VERIFY(button(QStringLiteral("Supprimer")));
        QTest::qWait(300);
        test::screenshot(m_fx.window, QStringLiteral("history_delete_") + w);
        test::clickItem(button(QStringLiteral("Supprimer")));
        QTRY_COMPARE_WITH_TIMEOUT(NoticeHost::instance().message(), QStringLiteral("Action supprimée"), 10000);
        // One card fewer than the four before.
        QTRY_COMPARE(texts(QStringLiteral("historyHeadline")).size(), 3);
        NoticeHost::instance().clear();

        // Offline: the copy (without the deleted action) under the orange band.
        PageStack::instance().pop();
        QTRY_COMPARE(PageStack::instance().depth(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(m_fx.stackSettled(), 10000);
        QTest::qWait(1000);  // the pop's transition over
        // Switched off only once the home is at rest, so the history opened next is created
        // offline and has to show its stored copy.
        m_link->up = false;
        openHistory();
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("offlineBanner")), 30000);
        // Three and not four: the deletion has reached the copy as well.
        QTRY_COMPARE(texts(QStringLiteral("historyHeadline")).size(), 3);
        QTest::qWait(300);
        test::screenshot(m_fx.window, QStringLiteral("history_offline_") + w);
        // The link is shared with the cases that follow, so it is put back up.
        m_link->up = true;
        noWarnings();
    }

    // The composer from the messages tab: its five steps, a message sent to two classes, and the notice.
    void composer_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("1280") << 1280;
        QTest::newRow("600") << 600;
    }
    // The steps are not visited in number order: 1, 2, then 4 and 5 for a single parent, back to
    // 2, and then 3 for whole classes. The screenshots carry these numbers.
    void composer() {
        QFETCH(int, width);
        const QString w = QString::number(width);
        m_link->up = true;
        openHome(kSecretary, width);
        QQuickItem* frame = findShown(root(), QStringLiteral("testFrame"));
        // Raises the frame's tap directly; the home's ShellState handles it and moves currentIndex
        // to 1, the messages tab. This way the test doesn't depend on how the tabs are laid out at
        // either width.
        QVERIFY(QMetaObject::invokeMethod(frame, "tap", Q_ARG(int, 1)));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("newMessageButton")), 30000);
        QTest::qWait(300);

        test::clickItem(shown(QStringLiteral("newMessageButton")));
        QTRY_VERIFY(shown(QStringLiteral("composeSheet")) || shown(QStringLiteral("composeStep1")));
        QTRY_COMPARE(texts(QStringLiteral("composeHeading")), QStringList{"Nouveau Message"});
        QTest::qWait(400);
        auto* titleField = shown(QStringLiteral("composeTitleField"));
        QVERIFY(titleField);
        // The click gives the field the focus, which typeText relies on.
        test::clickItem(titleField);
        typeText(m_fx.window, QStringLiteral("Réunion des parents"));
        // 19 characters, with "é" counted once although it takes two bytes in UTF-8.
        QTRY_COMPARE(texts(QStringLiteral("composeTitleCounter")), QStringList{"19/100"});
        test::clickItem(shown(QStringLiteral("composeBodyField")));
        typeText(m_fx.window, QStringLiteral("Samedi à 9h dans la grande salle."));
        QTRY_COMPARE(texts(QStringLiteral("composeBodyCounter")), QStringList{"33/250"});
        QTest::qWait(200);
        test::screenshot(m_fx.window, QStringLiteral("compose_1_") + w);

        test::clickItem(button(QStringLiteral("Suivant")));
        QTRY_COMPARE(texts(QStringLiteral("composeHeading")), QStringList{"Destinataires"});
        QTest::qWait(400);
        test::screenshot(m_fx.window, QStringLiteral("compose_2_") + w);

        // A detour that sends nothing: it checks the two steps for one parent and the way back
        // from them.
        test::clickItem(button(QStringLiteral("Un parent spécifique")));
        QTRY_COMPARE_WITH_TIMEOUT(texts(QStringLiteral("composeHeading")), QStringList{"Choisir la classe du parent"}, 10000);
        QTest::qWait(400);
        test::screenshot(m_fx.window, QStringLiteral("compose_4_") + w);
        test::clickItem(button(QStringLiteral("4ème B")));
        QTRY_COMPARE_WITH_TIMEOUT(texts(QStringLiteral("composeHeading")), QStringList{"Choisir le parent"}, 10000);
        QTest::qWait(400);
        test::screenshot(m_fx.window, QStringLiteral("compose_5_") + w);
        test::clickItem(shown(QStringLiteral("composeBack")));
        QTRY_COMPARE(texts(QStringLiteral("composeHeading")), QStringList{"Choisir la classe du parent"});
        // Back from step 4 leads to the recipients of step 2, not to step 3.
        test::clickItem(shown(QStringLiteral("composeBack")));
        QTRY_COMPARE(texts(QStringLiteral("composeHeading")), QStringList{"Destinataires"});

        test::clickItem(button(QStringLiteral("Classes spécifiques")));
        QTRY_COMPARE_WITH_TIMEOUT(texts(QStringLiteral("composeHeading")), QStringList{"Choisir les classes"}, 10000);
        QTest::qWait(300);
        // Nothing can be sent while no class is chosen.
        QVERIFY(!button(QStringLiteral("Envoyer"))->isEnabled());
        // Ticked in the reverse of their id order on purpose: the request checked below must list
        // the ids as they were ticked, ...002 before ...001.
        test::clickItem(button(QStringLiteral("2ème B")));
        test::clickItem(button(QStringLiteral("1ère A")));
        QTRY_VERIFY(button(QStringLiteral("Envoyer"))->isEnabled());
        QTest::qWait(300);
        test::screenshot(m_fx.window, QStringLiteral("compose_3_") + w);
        // Forgets the requests made so far, so the loop below sees only those made from the
        // sending on.
        m_fx.backend.clearRequests();
        test::clickItem(button(QStringLiteral("Envoyer")));
        QTRY_COMPARE_WITH_TIMEOUT(NoticeHost::instance().message(), QStringLiteral("Message envoyé"), 10000);
        QTRY_VERIFY(!shown(QStringLiteral("composeStep3")));
        // Without this flag the loop would pass when no insert_notification request was made, as
        // its comparison would never run.
        bool sent = false;
        for (const auto& r : m_fx.backend.requests())
            if (r.procedure() == "insert_notification") {
                sent = true;
                // The array is compared as compact JSON text, so the order and the number of ids
                // both count.
                QCOMPARE(QString::fromStdString(r.json()["p_target_classes"].dump()),
                         QStringLiteral(R"(["c1000000-0000-4000-8000-000000000002","c1000000-0000-4000-8000-000000000001"])"));
            }
        QVERIFY(sent);
        QTest::qWait(300);
        test::screenshot(m_fx.window, QStringLiteral("compose_sent_") + w);
        NoticeHost::instance().clear();
        noWarnings();
    }
};

QTEST_MAIN(TestHistoryComposerView)
#include "tst_view_history_composer.moc"
