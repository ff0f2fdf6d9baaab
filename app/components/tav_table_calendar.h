#pragma once
// The month grid of the calendar that picks one day: weeks from Monday, only the days of the month shown,
// French labels of its own. Days are QDate from end to end: QML only asks for cells by index, so no day ever
// passes through a JavaScript Date (which would move it with the device's time zone).
#include <QAbstractListModel>
#include <QDate>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace tavrin {

class TavTableCalendarModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QDate focusedDay READ focusedDay WRITE setFocusedDay NOTIFY monthChanged)
    Q_PROPERTY(QDate selectedDay READ selectedDay WRITE setSelectedDay NOTIFY selectedDayChanged)
    Q_PROPERTY(QDate firstDay READ firstDay WRITE setFirstDay NOTIFY boundsChanged)
    Q_PROPERTY(QDate lastDay READ lastDay WRITE setLastDay NOTIFY boundsChanged)
    Q_PROPERTY(QString title READ title NOTIFY monthChanged)
    Q_PROPERTY(QStringList weekdayLabels READ weekdayLabels CONSTANT)
    Q_PROPERTY(int weekCount READ weekCount NOTIFY monthChanged)
    Q_PROPERTY(bool canGoPrevious READ canGoPrevious NOTIFY monthChanged)
    Q_PROPERTY(bool canGoNext READ canGoNext NOTIFY monthChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectedDayChanged)
    Q_PROPERTY(QString selectedDayText READ selectedDayText NOTIFY selectedDayChanged)
public:
    enum Role {
        DayNumberRole = Qt::UserRole + 1,  // 0 for a cell outside the month
        InMonthRole,
        TodayRole,
        SelectedRole,
        WeekendRole,
        SelectableRole,
        InRangeRole,  // strictly between the two ends of the range shown (the ends are "selected")
    };

    static const QStringList& monthNames();    // "Janvier" .. "Décembre"
    static const QStringList& weekdayNames();  // "LUN" .. "DIM"
    // The weekday label of a day: Monday "LUN" .. Sunday "DIM".
    static QString dowText(const QDate& day);
    // "Mars 2025".
    static QString monthTitle(int year, int month);

    explicit TavTableCalendarModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QDate focusedDay() const { return m_focused; }
    void setFocusedDay(const QDate& day);
    QDate selectedDay() const { return m_selected; }
    void setSelectedDay(const QDate& day);
    bool hasSelection() const { return m_selected.isValid(); }
    // The selected day as "dd/MM/yyyy", empty without one.
    QString selectedDayText() const;
    // A range shown on the grid (the range picker): both ends read as selected, the days between as in range.
    // Invalid ends show none.
    void setRange(const QDate& start, const QDate& end);
    QDate rangeStart() const { return m_rangeStart; }
    QDate rangeEnd() const { return m_rangeEnd; }
    QDate firstDay() const { return m_first; }
    void setFirstDay(const QDate& day);
    QDate lastDay() const { return m_last; }
    void setLastDay(const QDate& day);
    // Today, the device's local date on the app clock; read again by refreshToday().
    QDate today() const { return m_today; }
    Q_INVOKABLE void refreshToday();

    QString title() const { return monthTitle(m_year, m_month); }
    QStringList weekdayLabels() const { return weekdayNames(); }
    int year() const { return m_year; }
    int month() const { return m_month; }
    int leadingEmptyCells() const;
    int weekCount() const;
    bool canGoPrevious() const;
    bool canGoNext() const;
    // The day of a cell, invalid outside the month.
    QDate dayAt(int index) const;

    // A tap on a cell: a selectable day of the month gives daySelected(day, day); others nothing.
    // The selection is the caller's to change.
    Q_INVOKABLE void tapCell(int index);
    // The chevrons and the swipe: the month before or after, within the bounds; gives pageChanged.
    Q_INVOKABLE void previousMonth();
    Q_INVOKABLE void nextMonth();

Q_SIGNALS:
    void daySelected(const QDate& day, const QDate& focusedDay);
    void pageChanged(const QDate& focusedDay);
    void monthChanged();
    void selectedDayChanged();
    void boundsChanged();

private:
    void showMonth(int year, int month);
    void moveMonth(int delta);
    bool selectable(const QDate& day) const;
    QDate m_focused;
    QDate m_selected;
    QDate m_rangeStart;
    QDate m_rangeEnd;
    QDate m_first{2020, 1, 1};
    QDate m_last{2030, 12, 31};
    QDate m_today;
    int m_year = 0;
    int m_month = 0;
};

}  // namespace tavrin
