#pragma once
// The school's weekly timetable as the secretary keeps it: the assignations of each weekday, Monday to
// Saturday (no hours, only days), one card per class. An assignation places one teacher with one of the
// teacher's subjects in one class on one weekday. The secretary adds one through a sheet (teacher, then one
// of the teacher's subjects, then the class) and deletes one after a confirmation.
//
// The three lists (teachers with their subjects, assignations, classes) are loaded together; the load ends
// when all three have answered, and when any of them failed none of the replies is used. Every successful
// write loads all three again.
//
// The views (SecretaireClassScheduleScreen.qml, SecretaireAddScheduleSheet.qml) only bind to these models.
#include "components/question.h"
#include "core/json.h"
#include "kit/row_list_model.h"
#include "kit/screen_state.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <array>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace tavrin::secretaire {

class AddScheduleBottomSheetState;

// `loading` (from ScreenState) is on while the three lists load: the body shows a progress indicator and
// the add button is hidden.
class ClassScheduleScreenState : public ScreenState {
    Q_OBJECT
    QML_NAMED_ELEMENT(ClassScheduleScreenState)

    // The six tabs' names, Monday first.
    Q_PROPERTY(QStringList dayNames READ dayNames CONSTANT)
    // The tab shown: 0 (Monday) to 5 (Saturday); the screen opens on Monday.
    Q_PROPERTY(int currentTab READ currentTab WRITE setCurrentTab NOTIFY currentTabChanged)
    Q_PROPERTY(tavrin::Question* deleteQuestion READ deleteQuestion CONSTANT)

public:
    // One card of a day: the assignations of one class.
    struct Card {
        QString classId;
        std::vector<Json> schedules;
    };

    explicit ClassScheduleScreenState(QObject* parent = nullptr);
    ~ClassScheduleScreenState() override;

    // The name of weekday n (1 = "Lundi" ... 6 = "Samedi"); the empty text otherwise.
    static QString dayName(int day);
    // The weekday of an assignation: its "day_of_week" when that is a JSON integer (a text never matches).
    static std::optional<long long> weekdayOf(const Json& schedule);
    // The assignations whose "day_of_week" is the number `day`, stably sorted by "class_sort_order" (99 when
    // missing).
    static std::vector<Json> schedulesForDay(const std::vector<Json>& schedules, int day);
    // Those grouped by "class_id" (each group in the order above), the groups ordered by the "sort_order"
    // of the class row of that "id" (99 for a class missing from the list or without one).
    static std::vector<Card> dayCards(const std::vector<Json>& schedules, const std::vector<Json>& classes, int day);
    // A sort order as read: a number, else 99.
    static double sortOrder(const Json& row, const char* key);

    // The lines of one day's cards (day 1 to 6), in card order. Roles: scheduleId, classTitle (the card's
    // "class_name", else "Classe"), teacherName (else "Professeur"), subjectName (else "Matière"),
    // firstOfCard, lastOfCard. Nothing for another day.
    Q_INVOKABLE tavrin::RowListModel* dayView(int day) const;

    // The red bin of a line: asks for a confirmation, then deletes the assignation.
    Q_INVOKABLE void confirmDelete(const QString& scheduleId);
    // The "+" button: opens the add sheet for the current tab's weekday (tab + 1), with the lists as loaded.
    Q_INVOKABLE void showAddScheduleSheet();

    // Loads the three lists (at start and after every successful write).
    QCoro::Task<> loadData();
    // The sheet's save: "upsert_schedule". On success (while the screen is shown) closes the sheet if it is
    // still open, tells so and reloads; on failure tells so, the sheet stays open with its choices.
    QCoro::Task<> saveSchedule(QPointer<AddScheduleBottomSheetState> sheet, QString teacherId, QString classId,
                               QString subjectId, int dayOfWeek);

    QStringList dayNames() const;
    int currentTab() const { return m_currentTab; }
    void setCurrentTab(int tab);
    Question* deleteQuestion() { return &m_deleteQuestion; }
    const std::vector<Json>& teachers() const { return m_teachers; }
    const std::vector<Json>& schedules() const { return m_schedules; }
    const std::vector<Json>& classes() const { return m_classes; }

Q_SIGNALS:
    void currentTabChanged();
    // The add sheet was opened: the view shows `sheet` (a model owned by this screen).
    void addSheetOpened(QObject* sheet);

protected:
    void onStart() override;

private:
    QCoro::Task<> deleteSchedule(QString scheduleId);
    QCoro::Task<> askAndDelete(QString scheduleId);
    void rebuildDays();

    std::vector<Json> m_teachers;
    std::vector<Json> m_schedules;
    std::vector<Json> m_classes;
    std::array<RowListModel*, 6> m_days{};
    int m_currentTab = 0;
    Question m_deleteQuestion;
};

// The add sheet for one weekday: "Professeur", then "Cours" (the chosen teacher's subjects), then "Classe"
// (by "sort_order"), and "Enregistrer". It works on the lists as they were when it opened. `busy` (from
// ScreenState) is the saving flag: one request at a time. The model lives until its view is gone and its
// request has ended.
class AddScheduleBottomSheetState : public ScreenState {
    Q_OBJECT
    QML_NAMED_ELEMENT(AddScheduleBottomSheetState)
    QML_UNCREATABLE("the timetable opens its sheet")

    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString dayText READ dayText CONSTANT)
    Q_PROPERTY(int dayOfWeek READ dayOfWeek CONSTANT)
    // Roles: teacherName. subjects: subjectName. classes: name.
    Q_PROPERTY(tavrin::RowListModel* teachers READ teachers CONSTANT)
    Q_PROPERTY(tavrin::RowListModel* subjects READ subjects CONSTANT)
    Q_PROPERTY(tavrin::RowListModel* classes READ classes CONSTANT)
    // The chosen rows' places in the lists (-1: none).
    Q_PROPERTY(int teacherIndex READ teacherIndex NOTIFY choiceChanged)
    Q_PROPERTY(int subjectIndex READ subjectIndex NOTIFY choiceChanged)
    Q_PROPERTY(int classIndex READ classIndex NOTIFY choiceChanged)
    // "Cours" is usable once a teacher is chosen.
    Q_PROPERTY(bool subjectsEnabled READ subjectsEnabled NOTIFY choiceChanged)
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)

public:
    AddScheduleBottomSheetState(ClassScheduleScreenState* screen, int dayOfWeek, std::vector<Json> teachers,
                                std::vector<Json> classes);
    ~AddScheduleBottomSheetState() override;

    QString title() const;
    QString dayText() const;
    int dayOfWeek() const { return m_dayOfWeek; }
    RowListModel* teachers() const { return m_teachers; }
    RowListModel* subjects() const { return m_subjects; }
    RowListModel* classes() const { return m_classes; }
    int teacherIndex() const { return m_teacherIndex; }
    int subjectIndex() const { return m_subjectIndex; }
    int classIndex() const { return m_classIndex; }
    bool subjectsEnabled() const { return m_teacherIndex >= 0; }
    bool isOpen() const { return m_open; }

    std::optional<QString> teacherId() const { return m_teacherId; }
    std::optional<QString> subjectId() const { return m_subjectId; }
    std::optional<QString> classId() const { return m_classId; }

    // Choosing a teacher forgets the chosen subject and lists that teacher's subjects.
    Q_INVOKABLE void chooseTeacher(int index);
    Q_INVOKABLE void chooseSubject(int index);
    Q_INVOKABLE void chooseClass(int index);
    // "Enregistrer": with a choice missing, the amber notice "Veuillez remplir tous les champs" for 4 s;
    // else the screen's save, the saving flag on while it runs.
    Q_INVOKABLE void save();
    // The view's sheet went away (closed by hand, or after a success).
    Q_INVOKABLE void dismiss();
    // The screen closes the sheet: the view is asked to close it.
    void close();

    // The subject entries of the teacher row whose "teacher_id" is `teacherId` (the first such row).
    static std::vector<Json> availableSubjects(const std::vector<Json>& teachers, const std::optional<QString>& teacherId);
    // The class rows stably sorted by "sort_order" (99 when missing).
    static std::vector<Json> sortedClasses(std::vector<Json> classes);

Q_SIGNALS:
    void choiceChanged();
    void openChanged();
    void closeRequested();

private:
    QCoro::Task<> runSave(QString teacherId, QString classId, QString subjectId);
    void releaseWhenDone();

    QPointer<ClassScheduleScreenState> m_screen;
    int m_dayOfWeek = 1;
    std::vector<Json> m_teacherRows;
    RowListModel* m_teachers = nullptr;
    RowListModel* m_subjects = nullptr;
    RowListModel* m_classes = nullptr;
    int m_teacherIndex = -1;
    int m_subjectIndex = -1;
    int m_classIndex = -1;
    std::optional<QString> m_teacherId;
    std::optional<QString> m_subjectId;
    std::optional<QString> m_classId;
    bool m_open = true;
};

}  // namespace tavrin::secretaire
