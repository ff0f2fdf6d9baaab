#pragma once
// "Historique Disciplinaire": the school's discipline log one day at a time, by a day chosen in a month
// calendar and by action type. The whole log is fetched at once and kept as the offline copy
// <schoolId>_<userId>_discipline_logs, so that day and type changes work without the network (and without
// parsing the rows again: each row's Kinshasa day is worked out once, when the rows arrive).
//
// Entry for a home (the director of discipline's "Historique disciplinaire" button, the secretary's tile of
// that name): push the page "screens/shared/DisciplineHistoryScreen.qml" on the app's page stack; it takes
// no property.
//
// The secretary and the director of discipline may delete an action (a row without an "id" has no delete
// control). Once the backend accepted a deletion, the action leaves the staff copy (every day of it) and the
// parent's day record of that child and day that this device may hold, even when the screen was closed
// before the answer came; only the list and the notice need the screen. A failed rewrite of a copy is
// logged and never reported as a failed deletion.
#include "components/question.h"
#include "components/tav_table_calendar.h"
#include "core/json.h"
#include "kit/row_list_model.h"
#include "kit/screen_state.h"
#include "models/user_session.h"

#include <QDate>
#include <QDateTime>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace tavrin {

class DisciplineHistoryScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    // The shown cards. Roles: headline ("name (class)"), typeText, typeColor (#AARRGGBB), typeTint (that
    // colour at 12 % over the card's white, opaque, a colour), motif ("" for no motif line), author ("Par : ..."), timeText, deletable.
    Q_PROPERTY(tavrin::RowListModel* logs READ logs CONSTANT)
    Q_PROPERTY(tavrin::TavTableCalendarModel* calendar READ calendar CONSTANT)
    Q_PROPERTY(tavrin::Question* deleteQuestion READ deleteQuestion CONSTANT)
    Q_PROPERTY(QStringList types READ types CONSTANT)
    Q_PROPERTY(QString selectedType READ selectedType NOTIFY changed)
    Q_PROPERTY(bool offline READ offline NOTIFY changed)
    Q_PROPERTY(QString lastUpdateText READ lastUpdateText NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(QString emptyIcon READ emptyIcon NOTIFY changed)

public:
    // One row of the log as it came, with what the filter reads worked out once.
    struct LogRow {
        Json row;
        std::optional<QDate> day;  // the Kinshasa day of "created_at"; nothing when missing or unreadable
        std::string type;          // "type_action" as UTF-8 text ("" when missing or null)
    };

    explicit DisciplineHistoryScreenState(QObject* parent = nullptr);

    RowListModel* logs() { return &m_shown; }
    TavTableCalendarModel* calendar() { return &m_calendar; }
    Question* deleteQuestion() { return &m_deleteQuestion; }
    static const QStringList& types();  // "Tous", "Retard", "Convocation", "Renvoi", "Exclusion"
    QString selectedType() const { return m_selectedType; }
    bool offline() const { return m_offline; }
    std::optional<QDateTime> lastUpdate() const { return m_lastUpdate; }
    QString lastUpdateText() const;
    QString emptyText() const;
    QString emptyIcon() const;
    std::optional<QString> role() const { return m_role; }
    // The calendar's selected day (the device's date at start) and the day whose actions are shown (the
    // Kinshasa day of the clock at start; the chosen calendar day afterwards).
    QDate selectedDay() const { return m_selectedDay; }
    QDate focusedDay() const { return m_focusedDay; }
    QDate shownDay() const { return m_shownDay; }
    const std::vector<LogRow>& allLogs() const { return m_all; }

    // The copy's key: school id + "_" + user id + "_discipline_logs".
    static QString cacheKey(const UserSession& session);
    // The Kinshasa day of a "created_at" text (an ISO-8601 time; without a zone, the device's local time).
    static std::optional<QDate> kinshasaDay(const QString& createdAt);
    // Each row with its day and type, in order. Elements that are not objects are dropped.
    static std::vector<LogRow> indexRows(Json rows);
    // The rows of that Kinshasa day and type ("Tous": every type), in order.
    static std::vector<Json> filterRows(const std::vector<LogRow>& rows, QDate day, const QString& type);
    // The card time: the Kinshasa hour and minute of "created_at" (13:05 UTC gives "14h05"), "" when unreadable.
    static QString formatTime(const QString& createdAt);
    // A type's colour: "Retard" brown, "Convocation" dark blue, "Renvoi"/"Exclusion" dark red, else grey.
    static QRgb typeColour(const QString& type);
    // The deleted action left out of a parent's day record: only its "discipline" member changes (missing
    // counts as empty); nothing for a record that is not an object or whose "discipline" is not a list.
    static std::optional<Json> withoutAction(const Json& record, const Json& id);
    // The roles that may delete.
    static bool mayDelete(const std::optional<QString>& role);

    // The calendar: a chosen day (and the month shown), or only another month.
    Q_INVOKABLE void selectDay(const QDate& selected, const QDate& focused);
    Q_INVOKABLE void changePage(const QDate& focused);
    // A type chip: its type becomes the selected type (the selected chip included).
    Q_INVOKABLE void changeTypeFilter(const QString& type);
    // The delete control of the shown card at `index`.
    Q_INVOKABLE void deleteLog(int index);

    QCoro::Task<> fetchUserRole();
    QCoro::Task<> fetchLogs();
    QCoro::Task<> deleteRow(Json row);

Q_SIGNALS:
    void changed();

protected:
    void onStart() override;

private:
    void applyFilters();

    RowListModel m_shown;
    std::vector<LogRow> m_all;
    TavTableCalendarModel m_calendar;
    Question m_deleteQuestion;
    std::optional<QString> m_role;
    QString m_selectedType;
    QDate m_selectedDay;
    QDate m_focusedDay;
    QDate m_shownDay;
    bool m_offline = false;
    std::optional<QDateTime> m_lastUpdate;
};

}  // namespace tavrin
