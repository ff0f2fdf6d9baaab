/*
 * Lets a caller await a start and an end day picked in one calendar. m_start and m_end hold the
 * choice, and setRange copies them to the calendar so both agree. ask() prepares everything before
 * it opens the question; accept() sends the two days as a list, which ask() unpacks into a
 * DayRange.
 */
#include "components/date_range_question.h"

#include "core/days.h"

namespace tavrin {

DateRangeQuestion::DateRangeQuestion(QObject* parent)
    : QObject(parent), m_question(new Question(this)), m_calendar(new TavTableCalendarModel(this)) {
    connect(m_question, &Question::pendingChanged, this, &DateRangeQuestion::pendingChanged);
    connect(m_question, &Question::asked, this, &DateRangeQuestion::asked);
    connect(m_calendar, &TavTableCalendarModel::daySelected, this,
            [this](const QDate& day, const QDate&) { choose(day); });
}

void DateRangeQuestion::setRange(QDate start, QDate end) {
    m_start = start;
    m_end = end;
    m_calendar->setRange(start, end);
    Q_EMIT rangeChanged();
}

void DateRangeQuestion::choose(const QDate& day) {
    // Tapping the 10th, then the 14th, gives 10 to 14; a third tap on the 12th starts again with
    // the 12th alone. Tapping the start a second time gives a one-day range.
    if (!m_start.isValid() || m_end.isValid() || day < m_start) {
        setRange(day, QDate());
    } else {
        setRange(m_start, day);
    }
}

QCoro::Task<std::optional<DayRange>> DateRangeQuestion::ask(std::optional<DayRange> current, QDate first, QDate last) {
    // With reversed bounds no range could pass the checks here and in accept().
    if (last < first) std::swap(first, last);
    m_calendar->setFirstDay(QDate(1, 1, 1));
    m_calendar->setLastDay(last);
    m_calendar->setFirstDay(first);
    m_calendar->setSelectedDay(QDate());
    // A range partly outside the bounds is dropped whole, not trimmed: with bounds 5 to 20, a
    // current range of 3 to 10 leaves nothing preselected.
    const bool inside = current && current->start.isValid() && current->end.isValid() && current->start >= first &&
                        current->end <= last && current->start <= current->end;
    if (inside) setRange(current->start, current->end);
    else setRange(QDate(), QDate());
    m_calendar->refreshToday();
    const QDate opening = current && current->start.isValid() ? current->start : m_calendar->today();
    m_calendar->setFocusedDay(opening);  // clamped into first..last
    auto question = m_question->ask();
    const QVariant value = co_await std::move(question);
    // Anything but a list, such as an invalid value, counts as no choice.
    if (!value.isValid() || value.typeId() != QMetaType::QVariantList) co_return std::nullopt;
    const QVariantList ends = value.toList();
    if (ends.size() != 2) co_return std::nullopt;
    DayRange range{ends.at(0).toDate(), ends.at(1).toDate()};
    co_return range;
}

QString DateRangeQuestion::rangeText() const {
    if (!m_start.isValid()) return QString();
    const QString start = m_start.toString(QStringLiteral("dd/MM/yyyy"));
    return start + QStringLiteral(" → ") +
           (m_end.isValid() ? m_end.toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("…"));
}

void DateRangeQuestion::accept() {
    const QDate first = m_calendar->firstDay();
    const QDate last = m_calendar->lastDay();
    if (complete() && m_start >= first && m_end <= last && m_start <= m_end) {
        m_question->answer(QVariantList{QVariant(m_start), QVariant(m_end)});
    } else {
        m_question->dismiss();
    }
}

}  // namespace tavrin
