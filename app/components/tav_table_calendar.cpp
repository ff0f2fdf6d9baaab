/*
 * Lays one month out as whole weeks of cells and works out each cell's day and flags on request
 * from the shown month, the bounds, the selection, the range and today; no list of days is kept.
 * Once constructed, the model changes its focused day and month through setFocusedDay, which
 * clamps to the bounds and resets the model when the month moves. The other setters keep the rows
 * and announce only the roles they affect. Taps and page moves go out as signals, and a tap leaves
 * the selection as it was.
 */
#include "components/tav_table_calendar.h"

#include "core/clock.h"

namespace tavrin {

const QStringList& TavTableCalendarModel::monthNames() {
    static const QStringList names{
        QStringLiteral("Janvier"), QStringLiteral("Février"),  QStringLiteral("Mars"),
        QStringLiteral("Avril"),   QStringLiteral("Mai"),      QStringLiteral("Juin"),
        QStringLiteral("Juillet"), QStringLiteral("Août"),     QStringLiteral("Septembre"),
        QStringLiteral("Octobre"), QStringLiteral("Novembre"), QStringLiteral("Décembre")};
    return names;
}

const QStringList& TavTableCalendarModel::weekdayNames() {
    static const QStringList names{QStringLiteral("LUN"), QStringLiteral("MAR"), QStringLiteral("MER"),
                                   QStringLiteral("JEU"), QStringLiteral("VEN"), QStringLiteral("SAM"),
                                   QStringLiteral("DIM")};
    return names;
}

QString TavTableCalendarModel::dowText(const QDate& day) {
    if (!day.isValid()) return QString();
    // Qt numbers the days Monday 1 to Sunday 7, so Sunday reads entry 6.
    return weekdayNames().at(day.dayOfWeek() - 1);
}

QString TavTableCalendarModel::monthTitle(int year, int month) {
    if (month < 1 || month > 12) return QString();
    return monthNames().at(month - 1) + u' ' + QString::number(year);
}

TavTableCalendarModel::TavTableCalendarModel(QObject* parent) : QAbstractListModel(parent) {
    // The month is still 0 here, so rowCount() is 0 and refreshToday() emits nothing; it must run
    // first because the focus starts from m_today.
    refreshToday();
    m_focused = m_today;
    if (m_focused < m_first) m_focused = m_first;
    if (m_focused > m_last) m_focused = m_last;
    m_year = m_focused.year();
    m_month = m_focused.month();
}

void TavTableCalendarModel::refreshToday() {
    const QDate today = Clock::instance().now().date();
    if (today == m_today) return;
    m_today = today;
    // The whole grid is announced because both the old and the new today may be on it.
    if (rowCount() > 0) Q_EMIT dataChanged(index(0), index(rowCount() - 1), {TodayRole});
}

// Blank cells before the 1st in a Monday-first week: 1 March 2025 is a Saturday (6), which gives
// 5.
int TavTableCalendarModel::leadingEmptyCells() const { return QDate(m_year, m_month, 1).dayOfWeek() - 1; }

int TavTableCalendarModel::weekCount() const {
    const int cells = leadingEmptyCells() + QDate(m_year, m_month, 1).daysInMonth();
    // Rounds up to whole weeks: March 2025 has 5 + 31 = 36 cells, and (36 + 6) / 7 gives 6 weeks.
    // A 28-day February that starts on a Monday gives 4.
    return (cells + 6) / 7;
}

int TavTableCalendarModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || m_month == 0) return 0;
    return weekCount() * 7;
}

QDate TavTableCalendarModel::dayAt(int index) const {
    if (m_month == 0) return QDate();
    // Inverse of the layout: with 5 leading blanks, cell 5 is day 1 and cell 4 gives day 0, which
    // the range check below turns into an invalid date.
    const int day = index - leadingEmptyCells() + 1;
    const QDate first(m_year, m_month, 1);
    if (day < 1 || day > first.daysInMonth()) return QDate();
    return QDate(m_year, m_month, day);
}

bool TavTableCalendarModel::selectable(const QDate& day) const {
    return day.isValid() && day >= m_first && day <= m_last;
}

QVariant TavTableCalendarModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const QDate day = dayAt(index.row());
    switch (role) {
        case DayNumberRole:
            return day.isValid() ? day.day() : 0;
        case InMonthRole:
            return day.isValid();
        case TodayRole:
            return day.isValid() && day == m_today;
        case SelectedRole:
            // The validity test matters: a blank cell's date is invalid and would equal an unset
            // selection or range end, so it would read as selected.
            return day.isValid() && (day == m_selected || day == m_rangeStart || day == m_rangeEnd);
        case InRangeRole:
            return day.isValid() && m_rangeStart.isValid() && m_rangeEnd.isValid() && day > m_rangeStart &&
                   day < m_rangeEnd;
        case WeekendRole:
            // Judged by column, so blank cells in the Saturday and Sunday columns count as weekend
            // too.
            return index.row() % 7 >= 5;
        case SelectableRole:
            return selectable(day);
        default:
            return {};
    }
}

QHash<int, QByteArray> TavTableCalendarModel::roleNames() const {
    return {{DayNumberRole, "dayNumber"}, {InMonthRole, "inMonth"},     {TodayRole, "isToday"},
            {SelectedRole, "isSelected"}, {WeekendRole, "isWeekend"},   {SelectableRole, "selectable"},
            {InRangeRole, "inRange"}};
}

void TavTableCalendarModel::showMonth(int year, int month) {
    if (year == m_year && month == m_month) return;
    // A full reset is needed because the row count differs between months: March 2025 has 42
    // cells, April 2025 has 35. Emitting monthChanged is left to the caller.
    beginResetModel();
    m_year = year;
    m_month = month;
    endResetModel();
}

void TavTableCalendarModel::setFocusedDay(const QDate& day) {
    if (!day.isValid()) return;
    QDate d = day;
    if (d < m_first) d = m_first;
    if (d > m_last) d = m_last;
    const bool monthMoves = d.year() != m_year || d.month() != m_month;
    // Nothing is emitted when neither the day nor the shown month changes. A move within the month
    // skips the reset but still emits monthChanged, which is also the notify signal of focusedDay.
    if (d == m_focused && !monthMoves) return;
    m_focused = d;
    showMonth(d.year(), d.month());
    Q_EMIT monthChanged();
}

void TavTableCalendarModel::setSelectedDay(const QDate& day) {
    if (day == m_selected) return;
    m_selected = day;
    if (rowCount() > 0) Q_EMIT dataChanged(index(0), index(rowCount() - 1), {SelectedRole});
    Q_EMIT selectedDayChanged();
}

void TavTableCalendarModel::setRange(const QDate& start, const QDate& end) {
    if (start == m_rangeStart && end == m_rangeEnd) return;
    m_rangeStart = start;
    m_rangeEnd = end;
    if (rowCount() > 0) Q_EMIT dataChanged(index(0), index(rowCount() - 1), {SelectedRole, InRangeRole});
}

QString TavTableCalendarModel::selectedDayText() const {
    return m_selected.isValid() ? m_selected.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

void TavTableCalendarModel::setFirstDay(const QDate& day) {
    if (!day.isValid() || day == m_first) return;
    m_first = day;
    // Keeps first <= last by dragging the other bound along: a first day of 1 January 2031 with a
    // last day of 31 December 2030 moves the last day to 1 January 2031.
    if (m_last < m_first) m_last = m_first;
    Q_EMIT boundsChanged();
    const QDate focused = m_focused;
    // Clearing the focus gets setFocusedDay past its unchanged check, so monthChanged is emitted
    // even if the focus stays put. canGoPrevious and canGoNext depend on the bounds but notify
    // through that signal.
    m_focused = QDate();
    setFocusedDay(focused);  // clamps into the new bounds and repaints the cells
    if (rowCount() > 0) Q_EMIT dataChanged(index(0), index(rowCount() - 1), {SelectableRole});
}

void TavTableCalendarModel::setLastDay(const QDate& day) {
    if (!day.isValid() || day == m_last) return;
    m_last = day;
    if (m_first > m_last) m_first = m_last;
    Q_EMIT boundsChanged();
    const QDate focused = m_focused;
    // Cleared for the same reason as in setFirstDay: the navigation flags must be read again.
    m_focused = QDate();
    setFocusedDay(focused);
    if (rowCount() > 0) Q_EMIT dataChanged(index(0), index(rowCount() - 1), {SelectableRole});
}

bool TavTableCalendarModel::canGoPrevious() const {
    // Year and month become one running number, so the comparison holds across a new year: January
    // 2025 is 24301, December 2024 is 24300.
    return m_year * 12 + m_month > m_first.year() * 12 + m_first.month();
}

bool TavTableCalendarModel::canGoNext() const { return m_year * 12 + m_month < m_last.year() * 12 + m_last.month(); }

void TavTableCalendarModel::tapCell(int index) {
    const QDate day = dayAt(index);
    // Blank cells and indexes off the grid arrive here as invalid dates and are dropped together
    // with days out of bounds.
    if (!selectable(day)) return;
    Q_EMIT daySelected(day, day);
}

void TavTableCalendarModel::moveMonth(int delta) {
    if (delta < 0 && !canGoPrevious()) return;
    if (delta > 0 && !canGoNext()) return;
    const QDate first = QDate(m_year, m_month, 1).addMonths(delta);
    setFocusedDay(first);  // the first day of the new month, kept within the bounds
    // Sends the focus after clamping: going back from April with a first day of 15 March reports
    // 15 March, not 1 March.
    Q_EMIT pageChanged(m_focused);
}

void TavTableCalendarModel::previousMonth() { moveMonth(-1); }
void TavTableCalendarModel::nextMonth() { moveMonth(1); }

}  // namespace tavrin
