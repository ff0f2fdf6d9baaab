#pragma once
// The parent's "Activités" tab: the child attached to the signed-in parent account and, for one calendar day
// chosen in a month calendar, what the school recorded for that child (attendance, discipline, homework, tests
// given, announced and planned, holiday periods), then the class's upcoming tests.
//
// The child is looked up once per life of the screen ("query_parent_data"); then the chosen day, the school's
// holiday periods and the class's upcoming tests load side by side. Each day is kept as the offline record
// <classId>_<childId>_activities_<day> (see dayRecord); the upcoming tests as <classId>_upcoming_interrogations.
// Only the load of the day now selected changes the lists, the offline band and the spinner; an older load
// still saves its own record.
//
// The view (ParentActivitiesScreen.qml) only binds: it shows `entries`, one row per holiday box, heading or
// card, in the order of the day's sections.
#include "components/tav_table_calendar.h"
#include "core/json.h"
#include "kit/row_list_model.h"
#include "kit/screen_state.h"
#include "models/user_session.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <array>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace tavrin::parent {

class ActivitiesScreenState : public ScreenState {
    Q_OBJECT
    QML_NAMED_ELEMENT(ParentActivitiesScreenState)

    Q_PROPERTY(bool noChild READ noChild NOTIFY changed)
    Q_PROPERTY(bool dayLoading READ dayLoading NOTIFY changed)
    Q_PROPERTY(bool offline READ offline NOTIFY changed)
    Q_PROPERTY(QString lastUpdateText READ lastUpdateText NOTIFY changed)
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    // The seven lists and the upcoming tests are all empty: the empty state shows instead of the sections.
    Q_PROPERTY(bool showEmpty READ showEmpty NOTIFY changed)
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY changed)
    Q_PROPERTY(QString emptyIcon READ emptyIcon NOTIFY changed)
    Q_PROPERTY(tavrin::TavTableCalendarModel* calendar READ calendar CONSTANT)
    // The day's sections, one row each: "kind" ("holiday", "heading" or "card"), "title", "subtitle", "color"
    // (#AARRGGBB), "icon", "tappable".
    Q_PROPERTY(tavrin::RowListModel* entries READ entries CONSTANT)

public:
    // The members of the day record, in their order.
    static constexpr std::array<const char*, 7> recordMembers{
        "attendance", "homework", "tests", "interrogations_today", "interrogations_announced", "discipline",
        "suspensions"};
    enum List { Attendance, Homework, Tests, InterrogationsToday, InterrogationsAnnounced, Discipline, Suspensions };

    explicit ActivitiesScreenState(QObject* parent = nullptr);
    ~ActivitiesScreenState() override;

    // --- Helpers shared with the discipline history, which rewrites the day records ---

    // The day as it is sent and as it is written in the record's key: the year unpadded, "-", month and day
    // on two digits, from the date's own fields (5 March 2025 gives "2025-03-05").
    static QString dayText(QDate day);
    // The key of a child's day record: class id + "_" + child id + "_activities_" + dayText(day)
    // (c1, s7, 5 March 2025: "c1_s7_activities_2025-03-05").
    static QString activitiesKey(const QString& classId, const QString& childId, QDate day);
    // The day record of the rows of "query_parent_activities": one object with exactly the seven members of
    // recordMembers, in that order, each an array of the rows that belong to it, every row as the backend
    // returned it, in the reply's order. A row that belongs to no list is left out. A reply that is not a list
    // of objects throws ScreenException::unexpectedReply().
    static Json dayRecord(const Json& rows);
    // A stored record has the shape read back: an object whose seven members are each missing, null or an
    // array of objects.
    static bool isDayRecord(const Json& record);
    // One member of a record read back: missing or null gives no rows.
    static std::vector<Json> recordList(const Json& record, List list);

    // --- The screen's pure rules ---

    // The label of the holiday period that holds the day of a due date text: the text's calendar day (a bare
    // "yyyy-MM-dd" is that day; a time is read, moved to Kinshasa, and its date kept), compared with each
    // period's "start_date" and "end_date" read the same way, both inclusive, in the periods' order. The
    // matching row's "label" when it is a text, else nothing. An empty text, no match, an unreadable date or a
    // visited row without text bounds gives nothing.
    static std::optional<QString> getSuspensionLabel(const QString& dateText, const std::vector<Json>& suspensions);
    // A date text for display: dd/MM/yyyy (the year unpadded) of its calendar day (a bare day as itself, a time
    // in Kinshasa); the empty text stays empty, an unreadable text is shown as it is.
    static QString formatDateString(const QString& text);
    // "Activités du 5 Mars 2025".
    static QString headingText(QDate day);
    static const QStringList& monthNames();

    // --- The calendar's handlers ---

    // A Sunday changes nothing; any other day becomes the selected and focused day and loads (again).
    Q_INVOKABLE void onDaySelected(QDate selectedDay, QDate focusedDay);
    // Only the month shown moves.
    Q_INVOKABLE void onPageChanged(QDate focusedDay);
    // The due-today card's tap: its notice. Other rows do nothing.
    Q_INVOKABLE void tapEntry(int index);

    bool noChild() const { return m_noChild; }
    bool dayLoading() const { return m_dayLoading; }
    bool offline() const { return m_offline; }
    std::optional<QDateTime> lastUpdate() const { return m_lastUpdate; }
    QString lastUpdateText() const;
    QString heading() const { return headingText(m_selectedDay); }
    bool showEmpty() const;
    QString emptyMessage() const;
    QString emptyIcon() const;
    QDate selectedDay() const { return m_selectedDay; }
    QDate focusedDay() const { return m_focusedDay; }
    QString childId() const { return m_childId; }
    QString classId() const { return m_classId; }
    const std::vector<Json>& list(List which) const { return m_lists[std::size_t(which)]; }
    const std::vector<Json>& schoolSuspensions() const { return m_schoolSuspensions; }
    const std::vector<Json>& upcomingInterrogations() const { return m_upcoming; }

    TavTableCalendarModel* calendar() { return &m_calendar; }
    RowListModel* entries() { return &m_entries; }

Q_SIGNALS:
    void changed();

protected:
    void onStart() override;

private:
    QCoro::Task<> fetchStudentAndActivities();
    QCoro::Task<> fetchActivitiesForDate(QDate day);
    QCoro::Task<> fetchSuspensions();
    QCoro::Task<> fetchUpcomingInterrogations();
    void setLists(const Json& record);
    void clearLists();
    void setDayLoading(bool on);
    void rebuildEntries();

    bool m_noChild = false;
    bool m_dayLoading = false;
    bool m_offline = false;
    std::optional<QDateTime> m_lastUpdate;
    QDate m_selectedDay;
    QDate m_focusedDay;
    QString m_childId;
    QString m_classId;
    std::array<std::vector<Json>, 7> m_lists;
    std::vector<Json> m_schoolSuspensions;
    std::vector<Json> m_upcoming;
    RequestToken m_dayRequests;
    TavTableCalendarModel m_calendar;
    RowListModel m_entries;
};

}  // namespace tavrin::parent
