// The classes, students, blocking and sent-messages screens on the real display, as the homes will show them:
// tabs of a role's frame (AdaptiveShell) on the app's page stack, against the demo school of the stand-in,
// at 1280 and 600 wide. Screenshots go to TAVRIN_SCREENSHOT_DIR when it is set.
#include "support/app_view_fixture.h"
#include "kit/notice_host.h"
#include "platform/link_monitor.h"
#include "routing/page_stack.h"
#include "routing/router.h"
#include "support/desktop_double.h"

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QPointer>
#include <QTest>

using namespace tavrin;
using tavrin::test::findShown;
using tavrin::test::findClickable;
using tavrin::test::shownTexts;

namespace {

QString demoSession(const QString& userId, const QString& role, const QString& name) {
    return QStringLiteral(R"({"userId":"%1","role":"%2","schoolId":"5c2e9f0a-0d6b-4e43-9a59-000000000001","fullName":"%3","schoolName":"Complexe Scolaire Démo","matricule":null})")
        .arg(userId, role, name);
}
const QString kDirector = demoSession(QStringLiteral("5c2e9f0a-0d6b-4e43-9a59-100000000004"),
                                      QStringLiteral("Directeur_Discipline"), QStringLiteral("Tshisekedi Marie"));
const QString kSupervisor = demoSession(QStringLiteral("5c2e9f0a-0d6b-4e43-9a59-100000000003"),
                                        QStringLiteral("Surveillant"), QStringLiteral("Ilunga Paul"));

// A role's home as the director's and the secretary's will be: the classes and messages tabs in the frame.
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
            { icon: "school", activeIcon: "school", label: "Classes" },
            { icon: "mail_outline", activeIcon: "mail_outline", label: "Messages" }
        ]
        pages: [
            Component { ClassesScreen {} },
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

class TestClassesMessagesView : public QObject {
    Q_OBJECT

    test::AppViewFixture m_fx;
    std::shared_ptr<test::SwitchLink> m_link = std::make_shared<test::SwitchLink>();
    std::unique_ptr<QQmlComponent> m_home;

    QQuickItem* root() const { return m_fx.window->contentItem(); }
    QStringList texts(const QString& name) const {
        QStringList out;
        shownTexts(root(), name, out);
        return out;
    }
    // Opens the home for `session` over the route's page (a fresh page stack).
    void openHome(const QString& session, int width) {
        // The home pushed before is gone first: while its exit transition runs it is still shown, and the
        // finders would reach it before the new one.
        QPointer<QQuickItem> previous = findShown(root(), QStringLiteral("testHome"));
        PageStack::instance().clear();
        QTRY_COMPARE(PageStack::instance().depth(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!previous, 10000);
        m_fx.secure->entries.insert(QStringLiteral("user_session"), session);
        m_fx.window->resize(width, 800);
        QVERIFY(PageStack::instance().push(QVariant::fromValue(m_home.get())));
        QTRY_VERIFY(findShown(root(), QStringLiteral("testHome")));
        QTRY_VERIFY_WITH_TIMEOUT(m_fx.stackSettled(), 10000);
        QTest::qWait(400);
    }
    void showTab(int index) {
        QQuickItem* frame = findShown(root(), QStringLiteral("testFrame"));
        QVERIFY(frame);
        QVERIFY(QMetaObject::invokeMethod(frame, "tap", Q_ARG(int, index)));
        QTRY_COMPARE(frame->property("currentIndex").toInt(), index);
    }
    void noWarnings() { QVERIFY2(test::qmlWarnings().isEmpty(), qPrintable(test::qmlWarnings().join(QLatin1Char('\n')))); }

private Q_SLOTS:
    void initTestCase() {
        Clock::instance().setFake(test::utc(2026, 3, 4, 11, 0));
        const std::chrono::year_month_day today{std::chrono::year(2026), std::chrono::month(3), std::chrono::day(4)};
        m_fx.startSignedIn(kDirector, {.size = QSize(), .backendToday = today, .link = m_link});
        m_home = std::make_unique<QQmlComponent>(m_fx.engine.get());
        m_home->setData(kHome, QUrl(QStringLiteral("qrc:/viewtest/TestHome.qml")));
        QVERIFY2(m_home->isReady(), qPrintable(m_home->errorString()));
    }
    void cleanupTestCase() {
        PageStack::instance().clear();
        m_home.reset();
        m_fx.stop();
        Clock::instance().setReal();
    }
    void init() { NoticeHost::instance().clear(); }


    // The administrator's classes tab: two tabs over the demo classes; the blocking tab opens a class's
    // statuses with its blocked row; the first tab opens the students and a student's card.
    void classesAsAdministrator_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("1280") << 1280;
        QTest::newRow("600") << 600;
    }
    void classesAsAdministrator() {
        QFETCH(int, width);
        const QString w = QString::number(width);
        openHome(kDirector, width);
        QTRY_VERIFY_WITH_TIMEOUT(findShown(root(), QStringLiteral("classesTabs")), 30000);
        QTRY_COMPARE(texts(QStringLiteral("className")).mid(0, 4),
                     (QStringList{QStringLiteral("1ère A"), QStringLiteral("2ème B"), QStringLiteral("3ème A"),
                                  QStringLiteral("4ème B")}));
        QVERIFY(findShown(root(), QStringLiteral("classesTab")));
        QTest::qWait(1600);
        test::screenshot(m_fx.window, QStringLiteral("classes_admin_") + w);

        // The students of "4ème B" and the card of the student without a phone.
        QQuickItem* classCard = findCardOf(findShown(root(), QStringLiteral("classList")), QStringLiteral("classCard"),
                                           QStringLiteral("4ème B"));
        QVERIFY(classCard);
        test::clickItem(classCard);
        QTRY_VERIFY(findShown(root(), QStringLiteral("studentsListScreen")));
        QTRY_COMPARE_WITH_TIMEOUT(texts(QStringLiteral("studentName")),
                                  (QStringList{QStringLiteral("Kapinga Tshala"), QStringLiteral("Lumbala Mpoyi"),
                                               QStringLiteral("Mujinga Kasongo")}),
                                  10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_fx.stackSettled(), 10000);
        QTest::qWait(400);
        QQuickItem* studentCard = findCardOf(findShown(root(), QStringLiteral("studentList")),
                                             QStringLiteral("studentCard"), QStringLiteral("Kapinga Tshala"));
        QVERIFY(studentCard);
        test::clickItem(studentCard);
        QTRY_VERIFY(findShown(m_fx.window->contentItem()->parentItem() ? m_fx.window->contentItem() : root(), QStringLiteral("cardName")));
        QTRY_COMPARE(texts(QStringLiteral("cardName")), QStringList{QStringLiteral("Kapinga Tshala")});
        QCOMPARE(texts(QStringLiteral("value_Téléphone parent")), QStringList{QStringLiteral("+243810000011")});
        {
            test::RecordingDesktopScope desktop;
            QQuickItem* copy = findShown(root(), QStringLiteral("copyPhoneButton"));
            QVERIFY(copy);
            test::clickItem(copy);
            QTRY_COMPARE(NoticeHost::instance().message(), QStringLiteral("Numéro copié !"));
            QCOMPARE(desktop->clipboard, QStringLiteral("+243810000011"));
        }
        QTest::qWait(400);
        test::screenshot(m_fx.window, QStringLiteral("student_card_") + w);
        test::clickItem(findShown(root(), QStringLiteral("cardCloseOutlined")));
        QTRY_VERIFY(!findShown(root(), QStringLiteral("cardName")));
        PageStack::instance().pop();
        QTRY_COMPARE(PageStack::instance().depth(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(m_fx.stackSettled(), 10000);
        QTest::qWait(400);

        // The blocking tab: "Chance Mwamba" of "1ère A" is blocked.
        test::clickItem(findShown(root(), QStringLiteral("blockingTab")));
        QTRY_VERIFY(findShown(root(), QStringLiteral("blockingClassList")));
        QTest::qWait(400);
        QQuickItem* blockCard = findCardOf(findShown(root(), QStringLiteral("blockingClassList")),
                                           QStringLiteral("classCard"), QStringLiteral("1ère A"));
        QVERIFY(blockCard);
        test::clickItem(blockCard);
        QTRY_VERIFY(findShown(root(), QStringLiteral("studentsBlockListScreen")));
        QTRY_COMPARE_WITH_TIMEOUT(texts(QStringLiteral("statusName")).size(), 4, 30000);
        QVERIFY(findClickable(root(), QStringLiteral("Réhabiliter")));
        QCOMPARE(texts(QStringLiteral("toggleButton")),
                 (QStringList{"Bloquer", "Bloquer", QStringLiteral("Réhabiliter"), "Bloquer"}));
        // "Réhabiliter" asks first, with its dark-green confirm button.
        QTRY_VERIFY_WITH_TIMEOUT(m_fx.stackSettled(), 10000);
        QTest::qWait(500);  // the push transition ends (the stack takes no input during it)
        test::clickItem(findClickable(root(), QStringLiteral("Réhabiliter")));
        QTRY_VERIFY(findShown(root(), QStringLiteral("confirmButton")));
        QTest::qWait(400);
        test::screenshot(m_fx.window, QStringLiteral("block_confirm_") + w);
        test::clickItem(findShown(root(), QStringLiteral("cancelButton")));
        QTRY_VERIFY(!findShown(root(), QStringLiteral("confirmButton")));
        QTest::qWait(300);
        test::screenshot(m_fx.window, QStringLiteral("block_list_") + w);
        noWarnings();
    }

    // Another role gets the class list without tabs.
    void classesAsSupervisor() {
        for (const int width : {1280, 600}) {
            openHome(kSupervisor, width);
            QTRY_COMPARE_WITH_TIMEOUT(texts(QStringLiteral("className")).size(), 4, 30000);
            QVERIFY(!findShown(root(), QStringLiteral("classesTabs")));
            QVERIFY(!findShown(root(), QStringLiteral("blockingTab")));
            QTest::qWait(1600);
            test::screenshot(m_fx.window, QStringLiteral("classes_supervisor_") + QString::number(width));
        }
        noWarnings();
    }

    // The messages tab: today's demo messages with their badges and delete controls; offline, the copy with
    // the band.
    void messagesTab() {
        for (const int width : {1280, 600}) {
            m_link->up = true;
            openHome(kDirector, width);
            showTab(1);
            QTRY_COMPARE_WITH_TIMEOUT(texts(QStringLiteral("messageTitle")),
                                      (QStringList{QStringLiteral("Réunion des parents"), QStringLiteral("Sortie pédagogique")}),
                                      10000);
            QCOMPARE(texts(QStringLiteral("messageBadge")), (QStringList{QStringLiteral("Toute l'école"), QStringLiteral("Classes")}));
            QCOMPARE(texts(QStringLiteral("messagesHeading")), QStringList{QStringLiteral("Messages du 04/03/2026")});
            QTRY_VERIFY(findShown(root(), QStringLiteral("deleteMessageButton")));
            QVERIFY(!findShown(root(), QStringLiteral("offlineBanner")));
            QTest::qWait(600);
            test::screenshot(m_fx.window, QStringLiteral("messages_") + QString::number(width));

            // The add button opens the composer on its first step; Escape closes it again.
            test::clickItem(findShown(root(), QStringLiteral("newMessageButton")));
            QTRY_COMPARE(texts(QStringLiteral("composeHeading")), QStringList{QStringLiteral("Nouveau Message")});
            QTest::qWait(400);
            QTest::keyClick(m_fx.window, Qt::Key_Escape);
            QTRY_VERIFY(!findShown(root(), QStringLiteral("composeHeading")));
            QTest::qWait(400);
            NoticeHost::instance().clear();

            m_link->up = false;
            openHome(kDirector, width);
            showTab(1);
            QTRY_VERIFY_WITH_TIMEOUT(findShown(root(), QStringLiteral("offlineBanner")), 30000);
            QTRY_COMPARE(texts(QStringLiteral("messageTitle")).size(), 2);
            QTest::qWait(600);
            test::screenshot(m_fx.window, QStringLiteral("messages_offline_") + QString::number(width));
        }
        m_link->up = true;
        noWarnings();
    }
};

QTEST_MAIN(TestClassesMessagesView)
#include "tst_view_classes_messages.moc"
