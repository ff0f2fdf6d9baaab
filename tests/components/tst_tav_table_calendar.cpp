/*
 * Checks the month grid model: cells run Monday to Sunday in whole weeks, cells outside the month
 * stay empty, and a tap is reported by a signal and not applied to the selection. Today comes from
 * a faked clock and the local time zone, so tests that depend on it set these before they build
 * the model. Focusing a day or paging picks the month, and the first and last day limit both
 * paging and taps.
 */
#include "components/tav_table_calendar.h"
#include "support/test_support.h"

#include <QSignalSpy>
#include <QTest>
#include <ctime>

using namespace tavrin;
using M = TavTableCalendarModel;

namespace {
bool cell(const M& m, int i, int role) { return m.data(m.index(i), role).toBool(); }
// A cell without a day gives 0.
int dayNumber(const M& m, int i) { return m.data(m.index(i), M::DayNumberRole).toInt(); }
// Searches just the page on show, so the right month must be shown first; a day elsewhere gives
// -1.
int indexOf(const M& m, const QDate& d) {
    for (int i = 0; i < m.rowCount(); ++i)
        if (m.dayAt(i) == d) return i;
    return -1;
}

// Sets the time zone of the whole process for one test and puts the old one back at the end of the
// scope.
class ZoneScope {
public:
    // Both members are read before the body changes TZ. m_had keeps an unset TZ apart from an
    // empty one, as qgetenv() gives an empty array for either.
    explicit ZoneScope(const QByteArray& tz) : m_old(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", tz);
        // The C library may hold the zone it read earlier; tzset() makes it read TZ again.
        tzset();
    }
    ~ZoneScope() {
        if (m_had) qputenv("TZ", m_old); else qunsetenv("TZ");
        tzset();
    }
private:
    QByteArray m_old;
    bool m_had;
};
}  // namespace

class TestTavTableCalendar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void march2025Grid() {
        // 10:00 UTC falls on the 12th in zones from UTC-10 to UTC+13, so today does not hang on
        // the machine's zone there.
        test::FakeClockScope clock(test::utc(2025, 3, 12, 10));
        M m;
        m.setFocusedDay(QDate(2025, 3, 20));
        QCOMPARE(m.title(), QStringLiteral("Mars 2025"));
        QCOMPARE(m.weekdayLabels(), (QStringList{"LUN", "MAR", "MER", "JEU", "VEN", "SAM", "DIM"}));
        // 1 March 2025 is a Saturday, so Monday to Friday stand empty: 5 + 31 = 36 cells, rounded
        // up to 6 weeks of 7, which makes 42.
        QCOMPARE(m.leadingEmptyCells(), 5);
        QCOMPARE(m.weekCount(), 6);
        QCOMPARE(m.rowCount(), 42);
        QSignalSpy taps(&m, &M::daySelected);
        for (int i = 0; i < 5; ++i) {
            QVERIFY(!cell(m, i, M::InMonthRole));
            QVERIFY(!cell(m, i, M::SelectableRole));
            QCOMPARE(dayNumber(m, i), 0);
            m.tapCell(i);
        }
        for (int i = 36; i < 42; ++i) {  // after the 31st: April is not shown either
            QVERIFY(!cell(m, i, M::InMonthRole));
            m.tapCell(i);
        }
        QCOMPARE(taps.count(), 0);
        QCOMPARE(m.dayAt(5), QDate(2025, 3, 1));
        QVERIFY(cell(m, 5, M::WeekendRole));  // a Saturday
        QVERIFY(!cell(m, 7, M::WeekendRole));  // Monday 3
        // A day sits at 5 + day - 1, so the 31st is at 35 and the empty tail starts at 36.
        QCOMPARE(m.dayAt(35), QDate(2025, 3, 31));
        QVERIFY(cell(m, indexOf(m, QDate(2025, 3, 12)), M::TodayRole));
    }

    void monthTitles_data() {
        QTest::addColumn<int>("month");
        QTest::addColumn<QString>("title");
        QTest::newRow("janvier") << 1 << "Janvier 2026";
        QTest::newRow("février") << 2 << "Février 2026";
        QTest::newRow("août") << 8 << "Août 2026";
        QTest::newRow("décembre") << 12 << "Décembre 2026";
    }
    void monthTitles() {
        QFETCH(int, month);
        QFETCH(QString, title);
        QCOMPARE(M::monthTitle(2026, month), title);
    }

    void weekdayLabels() {
        const QStringList expected{"LUN", "MAR", "MER", "JEU", "VEN", "SAM", "DIM"};
        // 3 March 2025 is a Monday, so i = 0 gives LUN and i = 6 gives DIM.
        for (int i = 0; i < 7; ++i) QCOMPARE(M::dowText(QDate(2025, 3, 3).addDays(i)), expected.at(i));
    }

    void bounds() {
        test::FakeClockScope clock(test::utc(2025, 3, 12, 10));
        M m;
        QSignalSpy pages(&m, &M::pageChanged);
        m.setFocusedDay(QDate(2020, 1, 15));
        QVERIFY(!m.canGoPrevious());
        m.previousMonth();
        QCOMPARE(m.title(), QStringLiteral("Janvier 2020"));
        // At the limit previousMonth() does nothing at all: no new page and no signal.
        QCOMPARE(pages.count(), 0);
        m.nextMonth();
        QCOMPARE(pages.count(), 1);
        // The new page is reported by the first of its month, though the 15th was focused before.
        QCOMPARE(pages.at(0).at(0).toDate(), QDate(2020, 2, 1));

        m.setFocusedDay(QDate(2031, 1, 1));  // beyond the last day: stays on December 2030
        QCOMPARE(m.title(), QStringLiteral("Décembre 2030"));
        QVERIFY(!m.canGoNext());
        m.nextMonth();
        QCOMPARE(m.title(), QStringLiteral("Décembre 2030"));
        QSignalSpy taps(&m, &M::daySelected);
        // The limit is inclusive: the last day itself can still be tapped.
        m.tapCell(indexOf(m, QDate(2030, 12, 31)));
        QCOMPARE(taps.count(), 1);
        QCOMPARE(taps.at(0).at(0).toDate(), QDate(2030, 12, 31));
    }

    void sameDayOfAnotherYearIsNotSelected() {
        test::FakeClockScope clock(test::utc(2025, 3, 12, 10));
        M m;
        m.setSelectedDay(QDate(2024, 3, 10));
        // Changes the page and not the selection: the same day and month are on show, one year
        // later.
        m.setFocusedDay(QDate(2025, 3, 1));
        QVERIFY(!cell(m, indexOf(m, QDate(2025, 3, 10)), M::SelectedRole));
        m.setSelectedDay(QDate(2025, 3, 10));
        QVERIFY(cell(m, indexOf(m, QDate(2025, 3, 10)), M::SelectedRole));
    }

    void tapGivesTheTappedDayInAnyZone_data() {
        QTest::addColumn<QByteArray>("tz");
        QTest::addColumn<QDate>("today");
        // 22:30 UTC on 14 March 2025: already the 15th at UTC+3, still the 14th at UTC-5.
        QTest::newRow("UTC+3") << QByteArray("Etc/GMT-3") << QDate(2025, 3, 15);
        // The signs of these zone names run the other way: Etc/GMT+5 is five hours behind UTC, so
        // 22:30 UTC is 17:30 there.
        QTest::newRow("UTC-5") << QByteArray("Etc/GMT+5") << QDate(2025, 3, 14);
        QTest::newRow("UTC") << QByteArray("UTC") << QDate(2025, 3, 14);
    }
    void tapGivesTheTappedDayInAnyZone() {
        QFETCH(QByteArray, tz);
        QFETCH(QDate, today);
        // Declared first so that it is destroyed last, after the clock and the model.
        ZoneScope zone(tz);
        test::FakeClockScope clock(test::utc(2025, 3, 14, 22, 30));
        // No day is focused here: the page opens on today's month, which is how indexOf() finds
        // its cells.
        M m;
        QCOMPARE(m.today(), today);
        QVERIFY(cell(m, indexOf(m, today), M::TodayRole));
        QSignalSpy taps(&m, &M::daySelected);
        m.tapCell(indexOf(m, QDate(2025, 3, 10)));
        QCOMPARE(taps.count(), 1);
        QCOMPARE(taps.at(0).at(0).toDate(), QDate(2025, 3, 10));
        // Both arguments carry the tapped day; a detour through UTC could shift it by one.
        QCOMPARE(taps.at(0).at(1).toDate(), QDate(2025, 3, 10));
        QCOMPARE(m.selectedDay(), QDate());  // the caller changes the selection
    }

    void narrowerBoundsForAPicker() {
        test::FakeClockScope clock(test::utc(2025, 3, 12, 10));
        M m;
        // The 12th and the 13th share a page, so the limit has to hold for single cells and not
        // just for paging.
        m.setFirstDay(QDate(2025, 3, 13));
        m.setLastDay(QDate(2026, 3, 12));
        QVERIFY(!m.canGoPrevious());
        QSignalSpy taps(&m, &M::daySelected);
        m.tapCell(indexOf(m, QDate(2025, 3, 12)));  // today is before the first day
        QCOMPARE(taps.count(), 0);
        m.tapCell(indexOf(m, QDate(2025, 3, 13)));
        QCOMPARE(taps.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestTavTableCalendar)
#include "tst_tav_table_calendar.moc"
