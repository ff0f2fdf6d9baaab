#pragma once
// "Messages Envoyés": the messages the school sent to parents, one day at a time, chosen in a month
// calendar. The whole list is fetched at once, newest first, and kept as the offline copy
// <schoolId>_<userId>_sent_messages; a day change only filters the rows in memory. The secretary and the
// director of discipline may delete a message; everyone may write a new one (floating add button).
//
// A home embeds it as one of its tab pages: `MessagesScreen {}` (no parameter).
//
// The add button opens the message composer (ComposeBottomSheetState, below; its view ComposeBottomSheet.qml):
// the screen makes one composer model per opening, owns it, and the view shows it over the page. After a
// send the backend accepted, only the sheet that sent is closed (nothing when the user already closed it),
// and, while this screen is shown, the list loads again and "Message envoyé" shows.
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
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace tavrin {

class ComposeBottomSheetState;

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
    // The add button: a new composer, given to the view through composeOpened.
    Q_INVOKABLE void openComposeSheet();
    // After a message was sent: load again without the progress indicator, and "Message envoyé".
    Q_INVOKABLE void messageSent();

    QCoro::Task<> fetchUserRole();
    QCoro::Task<> fetchNotifications();
    QCoro::Task<> deleteRow(Json row);

Q_SIGNALS:
    void changed();
    // To the view: show this composer (owned by the screen model) over the page.
    void composeOpened(tavrin::ComposeBottomSheetState* sheet);

protected:
    void onStart() override;

private:
    void composerSent(ComposeBottomSheetState* sheet);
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

// "Nouveau Message": the form in which the secretary or the director of discipline writes a message to parents
// and chooses who receives it, in five steps:
//   1 "Nouveau Message": the title (at most 100 characters) and the body (at most 250), then "Suivant";
//   2 "Destinataires": the whole school (sent at once), some classes (-> 3) or the parent of one student (-> 4);
//   3 "Choisir les classes": class check boxes and "Envoyer";
//   4 "Choisir la classe du parent": a class opens its students (-> 5);
//   5 "Choisir le parent": the students of that class who have a parent; a tap sends to that parent.
// Back arrows: 3 or 4 -> 2 (the ticked classes are emptied), 5 -> 4 (the students are emptied), 2 -> 1 (the
// texts stay). While a load or the send runs, every choice of the step and the back arrow are out of reach.
// The limits count characters as a person sees them (a letter with its accent, an emoji), the same unit as
// the counters; an edit past a limit keeps only what fits, a paste included.
//
// Loads fail silently and the step changes whatever their outcome. A send the backend accepted gives sent()
// (the messages screen closes the sheet); a refused one shows "Erreur lors de l'envoi" while the sheet is
// open and keeps the step and every choice, so the send can be tried again.
//
// Lifetime: the messages screen makes one per opening and owns it; it goes once it is closed, no request of
// it is under way and its view is gone, so a send under way when the user closes the sheet still reports.
class ComposeBottomSheetState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the messages screen opens the composer")
    Q_PROPERTY(int step READ step NOTIFY changed)
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    Q_PROPERTY(bool showBackArrow READ showBackArrow NOTIFY changed)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(QString titleCounter READ titleCounter NOTIFY changed)
    Q_PROPERTY(QString bodyCounter READ bodyCounter NOTIFY changed)
    // Steps 3 and 4: one entry per class. Roles: classId, label ("nom", else the id), name ("nom", else ""),
    // ticked.
    Q_PROPERTY(tavrin::RowListModel* classes READ classes CONSTANT)
    // Step 5: the students who have a parent. Roles: name, parentId.
    Q_PROPERTY(tavrin::RowListModel* students READ students CONSTANT)
    Q_PROPERTY(bool canSend READ canSend NOTIFY changed)
    Q_PROPERTY(bool open READ isOpen NOTIFY changed)

public:
    static constexpr int titleLimit = 100;
    static constexpr int bodyLimit = 250;

    explicit ComposeBottomSheetState(QObject* parent = nullptr);
    ~ComposeBottomSheetState() override;

    int step() const { return m_step; }
    QString heading() const;
    bool showBackArrow() const { return m_step >= 2; }
    bool canGoBack() const { return m_step >= 2 && !loading(); }
    QString title() const { return m_title; }
    QString body() const { return m_body; }
    QString titleCounter() const;
    QString bodyCounter() const;
    RowListModel* classes() { return &m_classes; }
    RowListModel* students() { return &m_students; }
    bool canSend() const { return !m_chosenClasses.isEmpty() && !loading(); }
    bool isOpen() const { return m_open; }
    std::optional<QString> targetType() const { return m_targetType; }
    QStringList chosenClasses() const { return m_chosenClasses; }
    // Requests of this composer still under way.
    int requestsUnderWay() const { return m_underWay; }

    // Characters as a person sees them (grapheme clusters).
    static int characterCount(const QString& text);
    // `typed` replacing `current` in a field of `limit` characters: what the field keeps and where its cursor
    // goes. Within the limit, `typed` as it is (cursor -1: the field's own). Past it, the characters that
    // were inserted are cut to what fits, and the cursor goes after the last one kept.
    struct Edit {
        QString text;
        int cursor = -1;
    };
    static Edit limitEdit(const QString& current, const QString& typed, int limit);

    // The fields' edits: -1 when the text was taken as typed, else the cursor to put back once the field
    // shows the model's text again.
    Q_INVOKABLE int editTitle(const QString& typed);
    Q_INVOKABLE int editBody(const QString& typed);
    Q_INVOKABLE void next();
    Q_INVOKABLE void back();
    Q_INVOKABLE void chooseWholeSchool();
    Q_INVOKABLE void chooseClasses();
    Q_INVOKABLE void chooseParent();
    Q_INVOKABLE void toggleClass(int index);
    Q_INVOKABLE void openClass(int index);
    Q_INVOKABLE void chooseStudent(int index);
    Q_INVOKABLE void send();
    // The user closed the sheet.
    Q_INVOKABLE void dismiss();
    // The opener closes the sheet: the view is asked to close it.
    void close();

    QCoro::Task<> fetchClasses(int nextStep);
    QCoro::Task<> fetchStudents(QString classId);
    QCoro::Task<> sendMessage();

Q_SIGNALS:
    void changed();
    // The backend accepted the message.
    void sent();
    void closeRequested();

private:
    void setStep(int step);
    void begin();
    void end();
    // After a list's load, whatever its outcome: the step it leads to, then the load's end.
    std::function<void()> stepAfterLoad(int step);
    void releaseWhenDone();

    int m_step = 1;
    QString m_title;
    QString m_body;
    std::optional<QString> m_targetType;
    QStringList m_chosenClasses;
    std::optional<QString> m_targetParentId;
    RowListModel m_classes;
    RowListModel m_students;
    bool m_open = true;
    int m_underWay = 0;
    bool m_releasing = false;
};

}  // namespace tavrin
