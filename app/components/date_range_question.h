#pragma once
// The date-range picker's question: a model awaits ask(start, end, first, last); the view shows `calendar`,
// where the first tap chooses the range's start and the next tap on that day or later its end (a tap before
// the start begins again), and answers with accept() or dismiss(). Days stay QDate.
//
// The picker opens on the current range's start (else today), clamped to first..last: a range outside the
// bounds opens on the nearest bound and is not preselected.
#include "components/question.h"
#include "components/tav_table_calendar.h"

#include <QDate>
#include <QString>
#include <optional>
#include <utility>

namespace tavrin {

struct DayRange {
    QDate start;
    QDate end;
    bool operator==(const DayRange&) const = default;
};

class DateRangeQuestion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Date range questions belong to screen models")
    Q_PROPERTY(TavTableCalendarModel* calendar READ calendar CONSTANT)
    Q_PROPERTY(bool pending READ isPending NOTIFY pendingChanged)
    Q_PROPERTY(bool complete READ complete NOTIFY rangeChanged)
    // "dd/MM/yyyy → dd/MM/yyyy" of the range chosen so far ("dd/MM/yyyy → …" with only a start).
    Q_PROPERTY(QString rangeText READ rangeText NOTIFY rangeChanged)
public:
    explicit DateRangeQuestion(QObject* parent = nullptr);

    // The chosen range, or nothing when the picker is cancelled or goes away.
    QCoro::Task<std::optional<DayRange>> ask(std::optional<DayRange> current, QDate first, QDate last);

    TavTableCalendarModel* calendar() const { return m_calendar; }
    bool isPending() const { return m_question->isPending(); }
    bool complete() const { return m_start.isValid() && m_end.isValid(); }
    QString rangeText() const;
    QDate start() const { return m_start; }
    QDate end() const { return m_end; }

    // The picker's confirm button: answers the range when both ends are chosen, else no.
    Q_INVOKABLE void accept();
    Q_INVOKABLE void dismiss() { m_question->dismiss(); }

Q_SIGNALS:
    void asked();
    void pendingChanged();
    void rangeChanged();

private:
    void choose(const QDate& day);
    void setRange(QDate start, QDate end);
    Question* m_question;
    TavTableCalendarModel* m_calendar;
    QDate m_start;
    QDate m_end;
};

}  // namespace tavrin
