#pragma once
// The secretary's "Activités pédagogiques": for one day chosen in a month calendar (the device's today at
// first), the homework and tests that teachers recorded, class by class.
//
// A load (at start, after a day is chosen, after any tap on a filter chip, the selected one included) sends
// "get_classes_by_school", then "query_pedagogic_activities_by_class" with "p_date" (the selected day), each
// with the session's "p_role", "p_school_id" and "p_user_id" (the gateway's generic call adds none). The
// activities are filtered by type, grouped by "class_name", and the classes are walked in reply order,
// matched by name: a header, then the class's activities, or one line saying there is none. Activities of a
// class name that no class has are not shown.
//
// Types: an activity's type is its "activity_type" as text, "homework" when it has none. The filter "Devoir"
// keeps the type "homework" exactly, "Interrogation" every other; the due-date line is shown for the type
// "homework" exactly; the badge reads "Devoir" for a type that is "homework" in small letters, else "Interro".
//
// Failures are silent and keep the rows shown. While a load runs the body is only the progress indicator;
// only the newest load sets the rows and ends the loading.
#include "components/tav_table_calendar.h"
#include "core/json.h"
#include "kit/row_list_model.h"
#include "kit/screen_state.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>
#include <vector>

namespace tavrin::secretaire {

class ActivitesScreenState : public tavrin::ScreenState {
    Q_OBJECT
    QML_NAMED_ELEMENT(SecretaireActivitesScreenState)
    Q_PROPERTY(tavrin::TavTableCalendarModel* calendar READ calendar CONSTANT)
    Q_PROPERTY(QStringList filters READ filters CONSTANT)
    Q_PROPERTY(QString filter READ filter NOTIFY filterChanged)
    Q_PROPERTY(QString heading READ heading NOTIFY dayChanged)
    // One row per header, activity or empty class: "kind" ("header", "entry" or "empty"), "className",
    // "subjectName", "teacherLine", "badgeText", "badgeColor" (#AARRGGBB), "dueLine" (empty: no line),
    // "emptyText".
    Q_PROPERTY(tavrin::RowListModel* rows READ rows CONSTANT)

public:
    static constexpr QRgb homeworkColour = 0xFF1E3A8A;
    static constexpr QRgb testColour = 0xFF92400E;

    explicit ActivitesScreenState(QObject* parent = nullptr);
    ~ActivitesScreenState() override;

    // The activity's type as its card and the filter read it: "activity_type" as text, else "homework".
    static QString typeOf(const Json& activity);
    // Whether the filter ("Tous", "Devoir", "Interrogation") keeps the activity.
    static bool keeps(const QString& filter, const Json& activity);
    // The rows shown for the replies of the two calls and a filter (see the header).
    static std::vector<Json> buildRows(const Json& classes, const Json& activities, const QString& filter);
    // "Activités du 5 Mars 2025".
    static QString headingText(QDate day);

    TavTableCalendarModel* calendar() { return &m_calendar; }
    QStringList filters() const;
    QString filter() const { return m_filter; }
    QString heading() const { return headingText(m_selectedDay); }
    RowListModel* rows() { return &m_rows; }
    QDate selectedDay() const { return m_selectedDay; }
    QDate focusedDay() const { return m_focusedDay; }

    // A tapped day: it becomes the selected day, the month shown is kept, and the lists load again.
    Q_INVOKABLE void onDaySelected(QDate selectedDay, QDate focusedDay);
    // The month turned: only the month shown is kept.
    Q_INVOKABLE void onPageChanged(QDate focusedDay);
    // A tapped chip (the selected one included): the filter becomes its label and the lists load again.
    Q_INVOKABLE void selectFilter(const QString& label);

    QCoro::Task<> fetchData();

Q_SIGNALS:
    void filterChanged();
    void dayChanged();

protected:
    void onStart() override;

private:
    QDate m_selectedDay;
    QDate m_focusedDay;
    QString m_filter;
    TavTableCalendarModel m_calendar;
    RowListModel m_rows;
};

}  // namespace tavrin::secretaire
