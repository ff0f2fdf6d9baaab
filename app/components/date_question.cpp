/*
 * Lets a caller await one day picked in a calendar. ask() sets the bounds, selection and focus
 * before it opens the question, taps then only move the selection, and accept() sends the selected
 * day as the answer ask() waits for.
 */
#include "components/date_question.h"

namespace tavrin {

DateQuestion::DateQuestion(QObject* parent)
    : QObject(parent), m_question(new Question(this)), m_calendar(new TavTableCalendarModel(this)) {
    connect(m_question, &Question::pendingChanged, this, &DateQuestion::pendingChanged);
    connect(m_question, &Question::asked, this, &DateQuestion::asked);
    // The calendar is also the context object, so the connection ends with it and the captured
    // pointer cannot outlive it.
    connect(m_calendar, &TavTableCalendarModel::daySelected, m_calendar,
            [cal = m_calendar](const QDate& day, const QDate& focused) {
                cal->setSelectedDay(day);
                cal->setFocusedDay(focused);
            });
}

QCoro::Task<std::optional<QDate>> DateQuestion::ask(QDate initial, QDate first, QDate last) {
    // The first day drops to year 1 before the last day changes, so moving from 2025 bounds to
    // 2024 ones never leaves them reversed in between.
    m_calendar->setFirstDay(QDate(1, 1, 1));
    m_calendar->setLastDay(last);
    m_calendar->setFirstDay(first);
    const bool inside = initial.isValid() && initial >= first && initial <= last;
    m_calendar->setSelectedDay(inside ? initial : QDate());
    m_calendar->refreshToday();
    m_calendar->setFocusedDay(initial.isValid() ? initial : m_calendar->today());
    auto question = m_question->ask();
    const QVariant value = co_await std::move(question);
    if (!value.isValid() || value.typeId() != QMetaType::QDate) co_return std::nullopt;
    co_return value.toDate();
}

void DateQuestion::accept() {
    const QDate day = m_calendar->selectedDay();
    if (day.isValid() && day >= m_calendar->firstDay() && day <= m_calendar->lastDay()) {
        m_question->answer(QVariant(day));
    } else {
        m_question->dismiss();
    }
}

}  // namespace tavrin
