#pragma once
// The date picker's question: a model awaits ask(initial, first, last); the view shows `calendar`,
// whose taps choose the day inside the picker, and answers with accept() or dismiss(). The day stays a QDate.
#include "components/question.h"
#include "components/tav_table_calendar.h"

#include <QDate>
#include <optional>

namespace tavrin {

class DateQuestion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Date questions belong to screen models")
    Q_PROPERTY(TavTableCalendarModel* calendar READ calendar CONSTANT)
    Q_PROPERTY(bool pending READ isPending NOTIFY pendingChanged)
public:
    explicit DateQuestion(QObject* parent = nullptr);

    // Opens the picker on `initial` with `first` to `last` selectable; the picked day, or nothing when the
    // picker is cancelled or goes away.
    QCoro::Task<std::optional<QDate>> ask(QDate initial, QDate first, QDate last);

    TavTableCalendarModel* calendar() const { return m_calendar; }
    bool isPending() const { return m_question->isPending(); }

    // The picker's confirm button: answers the day chosen in the calendar (no day chosen answers no).
    Q_INVOKABLE void accept();
    Q_INVOKABLE void dismiss() { m_question->dismiss(); }

Q_SIGNALS:
    void asked();
    void pendingChanged();

private:
    Question* m_question;
    TavTableCalendarModel* m_calendar;
};

}  // namespace tavrin
