#pragma once
// "Messages Envoyés": the messages the school sent to parents, one day at a time, chosen in a month
// calendar. The whole list is fetched at once, newest first, and kept as the offline copy
// <schoolId>_<userId>_sent_messages; a day change only filters the rows in memory. The secretary and the
// director of discipline may delete a message; everyone may write a new one (floating add button).
//
// A home embeds it as one of its tab pages: `MessagesScreen {}` (no parameter).
#include "components/question.h"
#include "components/tav_table_calendar.h"
#include "core/json.h"
#include "kit/row_list_model.h"
#include "kit/screen_state.h"
#include "models/user_session.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace tavrin {

class MessagesScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    // The shown messages. Roles: title ("Sans titre" when null), body ("" when null), targetLabel, dateText.
    Q_PROPERTY(tavrin::RowListModel* messages READ messages CONSTANT)
    Q_PROPERTY(tavrin::TavTableCalendarModel* calendar READ calendar CONSTANT)
    Q_PROPERTY(tavrin::Question* deleteQuestion READ deleteQuestion CONSTANT)
    Q_PROPERTY(bool offline READ offline NOTIFY changed)
    Q_PROPERTY(QString lastUpdateText READ lastUpdateText NOTIFY changed)
    Q_PROPERTY(QDate selectedDay READ selectedDay NOTIFY changed)
    Q_PROPERTY(QDate focusedDay READ focusedDay NOTIFY changed)
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    // The delete control shows (role read, and it is "Secretaire_Prefet" or "Directeur_Discipline").
    Q_PROPERTY(bool canDelete READ canDelete NOTIFY changed)

public:
    explicit MessagesScreenState(QObject* parent = nullptr);

    RowListModel* messages() { return &m_shown; }
    TavTableCalendarModel* calendar() { return &m_calendar; }
    Question* deleteQuestion() { return &m_deleteQuestion; }
    bool offline() const { return m_offline; }
    std::optional<QDateTime> lastUpdate() const { return m_lastUpdate; }
    QString lastUpdateText() const;
    QDate selectedDay() const { return m_selectedDay; }
    QDate focusedDay() const { return m_focusedDay; }
    QString heading() const;
    QString emptyText() const;
    std::optional<QString> role() const { return m_role; }
    bool canDelete() const;
    const std::vector<Json>& allMessages() const { return m_all; }

    // The copy's key: school id + "_" + user id + "_sent_messages".
    static QString cacheKey(const UserSession& session);
    // Newest first by "created_at"; stable; a missing or unreadable time counts as 1 January 2000 at local
    // midnight. Elements that are not rows are kept where the order puts them (as the 2000 date).
    static Json sortedNewestFirst(Json rows);
    // The Kinshasa day of a "created_at" text as dd/MM/yyyy ("" when it cannot be read).
    static QString formatDate(const QString& createdAt);
    // The badge of a "target_type" (null: "general").
    static QString targetLabel(const Json& targetType);

    // The calendar: a chosen day (and the month shown), or only another month.
    Q_INVOKABLE void selectDay(const QDate& selected, const QDate& focused);
    Q_INVOKABLE void changePage(const QDate& focused);
    // The delete control of the shown message at `index`.
    Q_INVOKABLE void deleteMessage(int index);
    // The add button. The message composer is not part of the app yet: a plain notice names it.
    Q_INVOKABLE void openComposeSheet();
    // After a message was sent: load again without the progress indicator, and "Message envoyé".
    Q_INVOKABLE void messageSent();

    QCoro::Task<> fetchUserRole();
    QCoro::Task<> fetchNotifications();
    QCoro::Task<> deleteRow(Json row);

Q_SIGNALS:
    void changed();

protected:
    void onStart() override;

private:
    void filterNotificationsByDate();
    void showAll(Json rows);

    RowListModel m_shown;
    std::vector<Json> m_all;
    TavTableCalendarModel m_calendar;
    Question m_deleteQuestion;
    std::optional<QString> m_role;
    QDate m_selectedDay;
    QDate m_focusedDay;
    bool m_offline = false;
    std::optional<QDateTime> m_lastUpdate;
};

}  // namespace tavrin
