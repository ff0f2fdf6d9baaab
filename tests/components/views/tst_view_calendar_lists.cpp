// The lists under the month's calendar on the real display, against the demo school of the local stand-in: the
// parent's day (wide and narrow), the sent messages, the discipline history, the secretary's day activities and
// the cashier's follow-up by date. Choosing a day keeps the list where it was (never back to its top, not even
// for a frame) and then brings the day's first rows into view under its heading; turning to a month of one week
// more or less keeps the month's title and both arrows in view.
#include "routing/page_stack.h"
#include "support/app_view_fixture.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QRegularExpression>

using namespace tavrin;

namespace {

QString demoSession(const QString& userId, const QString& role, const QString& name) {
    return QStringLiteral(R"({"userId":"%1","role":"%2","schoolId":"5c2e9f0a-0d6b-4e43-9a59-000000000001","fullName":"%3","schoolName":"Complexe Scolaire Démo","matricule":null})")
        .arg(userId, role, name);
}
const QString kParent = demoSession(QStringLiteral("5c2e9f0a-0d6b-4e43-9a59-100000000001"), QStringLiteral("Parent"),
                                    QStringLiteral("Mukendi Grace"));
const QString kDirector = demoSession(QStringLiteral("5c2e9f0a-0d6b-4e43-9a59-100000000004"),
                                      QStringLiteral("Directeur_Discipline"), QStringLiteral("Tshisekedi Marie"));
const QString kSecretary = demoSession(QStringLiteral("5c2e9f0a-0d6b-4e43-9a59-100000000005"),
                                       QStringLiteral("Secretaire_Prefet"), QStringLiteral("Mbuyi Claire"));
const QString kCashier = demoSession(QStringLiteral("5c2e9f0a-0d6b-4e43-9a59-100000000006"), QStringLiteral("Caissier"),
                                     QStringLiteral("Kasongo Paul"));

// Where a calendar's list is: the home a session opens on, then either a tab of its frame or a page pushed over it.
struct Place {
    QString session;
    QString route;
    QString frame;  // the home's AdaptiveShell, when the list is one of its tabs
    int tab = -1;
    QString page;   // else the page pushed, relative to the app's module
    QString list;
    QString calendar;
};

const Place kParentDay{kParent, QStringLiteral("/parent/home"), QStringLiteral("parentFrame"), 1, {},
                       QStringLiteral("dayList"), QStringLiteral("dayCalendar")};
const Place kMessages{kDirector, QStringLiteral("/directeur/home"), {}, -1, QStringLiteral("screens/shared/MessagesScreen.qml"),
                      QStringLiteral("messageList"), QStringLiteral("messagesCalendar")};
const Place kHistory{kDirector, QStringLiteral("/directeur/home"), {}, -1,
                     QStringLiteral("screens/shared/DisciplineHistoryScreen.qml"), QStringLiteral("historyList"),
                     QStringLiteral("historyCalendar")};
const Place kActivites{kSecretary, QStringLiteral("/secretaire/home"), {}, -1,
                       QStringLiteral("screens/secretaire/SecretaireActivitesScreen.qml"), QStringLiteral("activitesList"),
                       QStringLiteral("activitesCalendar")};
const Place kSuivi{kCashier, QStringLiteral("/caissier/home"), {}, -1,
                   QStringLiteral("screens/caissier/suivi/CaissierSuiviScreen.qml"), QStringLiteral("dayPaymentList"),
                   QStringLiteral("suiviCalendar")};

// The content position at which a list shows its top.
qreal topOf(QQuickItem* list) {
    return list->property("originY").toReal() - list->property("topMargin").toReal();
}

// An item's vertical span in its list's view (0 is the list's top edge).
std::pair<qreal, qreal> spanIn(QQuickItem* list, QQuickItem* item) {
    const QPointF top = item->mapToItem(list, QPointF(0, 0));
    return {top.y(), top.y() + item->height()};
}

// The calendar cell of a day number of the shown month.
QQuickItem* cellOf(QQuickItem* calendar, int dayNumber) {
    QQuickItem* grid = test::findShown(calendar, QStringLiteral("calendarGrid"));
    if (!grid) return nullptr;
    for (QQuickItem* cell : grid->childItems())
        if (cell->property("inMonth").toBool() && cell->property("dayNumber").toInt() == dayNumber) return cell;
    return nullptr;
}

}  // namespace

Q_DECLARE_METATYPE(Place)

class TestCalendarListsView : public QObject {
    Q_OBJECT

    test::AppViewFixture m_fx;

    QQuickItem* shown(const QString& name) const { return m_fx.shown(name); }

    // Opens the list's home afresh as its session, at `size`, and its
    // list: a tab chosen or a page pushed. The list shown, its loading over.
    QQuickItem* open(const Place& place, QSize size) {
        PageStack::instance().clear();
        m_fx.reopenSignedIn(place.session, place.route, size);
        m_fx.window->resize(size);
        [&] { QTRY_COMPARE_WITH_TIMEOUT(m_fx.window->size(), size, 5000); }();
        if (place.tab >= 0) {
            QQuickItem* frame = nullptr;
            [&] { QTRY_VERIFY_WITH_TIMEOUT((frame = shown(place.frame)), 10000); }();
            if (!frame) return nullptr;
            QMetaObject::invokeMethod(frame, "tap", Q_ARG(int, place.tab));
        } else {
            PageStack::instance().push(PageStack::modulePage(place.page));
        }
        QQuickItem* list = nullptr;
        [&] { QTRY_VERIFY_WITH_TIMEOUT((list = shown(place.list)) && list->property("count").toInt() > 0, 15000); }();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!shown(QStringLiteral("dayProgress")), 15000); }();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(m_fx.stackSettled(), 10000); }();
        QTest::qWait(600);  // a pushed page's transition over, the reveal of the first day done
        return shown(place.list);
    }

private Q_SLOTS:
    void initTestCase() {
        qRegisterMetaType<Place>();
        // Wednesday 4 March 2026, noon in Kinshasa: March has six week rows (Monday first), April five.
        const std::chrono::year_month_day today{std::chrono::year(2026), std::chrono::month(3), std::chrono::day(4)};
        m_fx.startSignedIn(kParent, {.size = QSize(1280, 720),
                                     .route = QStringLiteral("/parent/home"),
                                     .backendToday = today,
                                     .clock = test::utc(2026, 3, 4, 11, 0)});
    }
    void cleanupTestCase() {
        PageStack::instance().clear();
        m_fx.stop();
    }

    void dayKeepsItsPlace_data() {
        QTest::addColumn<Place>("place");
        QTest::addColumn<QSize>("size");
        QTest::newRow("parent's day, wide") << kParentDay << QSize(1280, 720);
        QTest::newRow("parent's day, narrow") << kParentDay << QSize(600, 900);
        QTest::newRow("sent messages") << kMessages << QSize(1280, 720);
        QTest::newRow("discipline history") << kHistory << QSize(1280, 720);
    }
    // Scrolled down a little, Tuesday the 3rd chosen in the calendar: the list never goes back to its top, and once
    // the day is shown its first rows are in view, its heading too.
    void dayKeepsItsPlace() {
        QFETCH(Place, place);
        QFETCH(QSize, size);
        QPointer<QQuickItem> list = open(place, size);
        QVERIFY(list);
        const bool dayOfChild = place.list == kParentDay.list;
        if (dayOfChild) {  // the first day shown (today) comes into view by itself
            QQuickItem* first = nullptr;
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, first), Q_ARG(int, 0));
            QVERIFY(first);
            QVERIFY2(spanIn(list, first).second <= list->height(), "today's first row is below the fold");
        }
        if (QTest::currentDataTag() == QByteArray("parent's day, wide"))
            test::screenshot(m_fx.window, QStringLiteral("calendar_list_parent_day_first"));

        list->setProperty("contentY", topOf(list) + 100);
        QTest::qWait(200);
        const qreal before = list->property("contentY").toReal();
        const auto watch = connect(list, SIGNAL(contentYChanged()), this, SLOT(noteContentY()));
        m_lowest = before;
        QQuickItem* cell = cellOf(shown(place.calendar), 3);
        QVERIFY(cell);
        QVERIFY2(spanIn(list, cell).first >= 0, "the 3rd is out of view");
        test::clickItem(cell);
        QTRY_VERIFY_WITH_TIMEOUT(!shown(QStringLiteral("dayProgress")), 15000);
        QTest::qWait(600);
        disconnect(watch);
        QVERIFY2(m_lowest >= before - 1,
                 qPrintable(QStringLiteral("the list went back to %1 from %2").arg(m_lowest).arg(before)));

        QVERIFY(list->property("count").toInt() > 0);
        QQuickItem* first = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, first), Q_ARG(int, 0));
        QVERIFY(first);
        const auto [top, bottom] = spanIn(list, first);
        QVERIFY2(top >= 0 && bottom <= list->height(),
                 qPrintable(QStringLiteral("the day's first row spans %1..%2 in a list %3 high").arg(top).arg(bottom).arg(list->height())));
        const auto header = list->property("headerItem").value<QQuickItem*>();
        QVERIFY(header);
        QVERIFY2(spanIn(list, header).second >= 40, "the day's heading went above the list");
        QTest::qWait(400);
        test::screenshot(m_fx.window, QStringLiteral("calendar_list_%1").arg(QString::fromLatin1(QTest::currentDataTag())
                                                                              .replace(QRegularExpression(QStringLiteral("\\W+")), QStringLiteral("_"))));
        TAVRIN_NO_QML_WARNINGS();
    }

    void monthControlsStayInView_data() {
        QTest::addColumn<Place>("place");
        QTest::addColumn<qreal>("scrolled");  // how far the list is scrolled down before the month turns
        QTest::newRow("secretary's activities, at the top") << kActivites << qreal(0);
        QTest::newRow("secretary's activities, scrolled by 14") << kActivites << qreal(14);
        QTest::newRow("parent's day") << kParentDay << qreal(0);
        QTest::newRow("sent messages") << kMessages << qreal(0);
        QTest::newRow("discipline history") << kHistory << qreal(14);
        QTest::newRow("cashier's follow-up") << kSuivi << qreal(0);
    }
    // March (six week rows) to April (five) and back: after each turn both arrows lie wholly inside the list.
    void monthControlsStayInView() {
        QFETCH(Place, place);
        QFETCH(qreal, scrolled);
        QPointer<QQuickItem> list = open(place, QSize(1280, 720));
        QVERIFY(list);
        const QStringList months{QStringLiteral("Avril 2026"), QStringLiteral("Mars 2026")};
        for (int turn = 0; turn < 2; ++turn) {
            list->setProperty("contentY", topOf(list) + scrolled);
            QTest::qWait(200);
            QQuickItem* arrow = shown(turn == 0 ? QStringLiteral("calendarNext") : QStringLiteral("calendarPrevious"));
            QVERIFY(arrow);
            test::clickItem(arrow);
            QTRY_COMPARE(m_fx.texts(QStringLiteral("calendarTitle")).value(0), months[turn]);
            QTest::qWait(500);
            for (const char* name : {"calendarPrevious", "calendarNext"}) {
                QQuickItem* control = shown(QString::fromLatin1(name));
                QVERIFY(control);
                const auto [top, bottom] = spanIn(list, control);
                QVERIFY2(top >= -0.5 && bottom <= list->height(),
                         qPrintable(QStringLiteral("%1 spans %2..%3 in %4").arg(QString::fromLatin1(name)).arg(top).arg(bottom).arg(months[turn])));
            }
        }
        if (place.list == kActivites.list && scrolled > 0) test::screenshot(m_fx.window, QStringLiteral("calendar_list_month_turned"));
        TAVRIN_NO_QML_WARNINGS();
    }

public Q_SLOTS:
    void noteContentY() {
        if (auto* list = qobject_cast<QQuickItem*>(sender())) m_lowest = std::min(m_lowest, list->property("contentY").toReal());
    }

private:
    qreal m_lowest = 0;
};

QTEST_MAIN(TestCalendarListsView)
#include "tst_view_calendar_lists.moc"
