#pragma once
// The teacher's "Classe" tab: every lesson of the signed-in teacher in the week, grouped by weekday from
// Monday to Saturday, one card per lesson; a tap on a card opens the class's students.
//
// The week is the offline copy <schoolId>_<userId>_schedules shared with the "Action" tab (one loading
// request, professeur_week_copy.h): whichever tab fetched last wrote it, and both read it when the device
// has no link or the backend fails. A reply of the wrong shape never replaces the copy.
//
// The views (ProfesseurClasseScreen.qml, ProfesseurClassStudentsSheet.qml) only bind to these models.
#include "core/json.h"
#include "kit/row_list_model.h"
#include "kit/screen_state.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <array>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace tavrin::professeur {

// The lesson entries of one week: place 0 is Monday, place 5 Saturday.
using Week = std::array<std::vector<Json>, 6>;

// `loading` (from ScreenState) is true until the week was read, from the backend or the copy.
class ClasseScreenState : public ScreenState {
    Q_OBJECT
    QML_NAMED_ELEMENT(ClasseScreenState)

    Q_PROPERTY(bool offline READ offline NOTIFY offlineChanged)
    Q_PROPERTY(QString lastUpdateText READ lastUpdateText NOTIFY lastUpdateChanged)
    // Every lesson of the week in day order, one card each. Roles: dayName (the section's heading),
    // className (else "Classe inconnue"), subjectText ("Cours: " + subject, else "Aucun cours assigné").
    Q_PROPERTY(tavrin::RowListModel* lessons READ lessons CONSTANT)
    Q_PROPERTY(bool hasAnyClasses READ hasAnyClasses NOTIFY weekChanged)
    // The empty view (no lesson on any day), offline or not.
    Q_PROPERTY(QString emptyIcon READ emptyIcon NOTIFY offlineChanged)
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY offlineChanged)
    Q_PROPERTY(QString emptySubtitle READ emptySubtitle NOTIFY offlineChanged)

public:
    explicit ClasseScreenState(QObject* parent = nullptr);
    ~ClasseScreenState() override;

    // The heading of weekday n (1 = "Lundi" ... 6 = "Samedi"); the empty text otherwise.
    static QString dayName(int weekday);
    // A lesson entry: exactly "schedule_id", "class_id", "class_name", "subject_id", "subject_name", each
    // copied unchanged (a missing one is null).
    static Json lessonEntry(const Json& row);
    // Visits the rows in order; a row whose "day_of_week" is a JSON integer from 1 to 6 adds its entry at
    // the end of that day; any other row (7, 0, 3.0, a text, missing) is left out.
    static Week groupWeek(const Json& rows);

    // A tap on a lesson card: asks the view for the students sheet of its class.
    Q_INVOKABLE void openClass(int index);

    bool offline() const { return m_offline; }
    std::optional<QDateTime> lastUpdate() const { return m_lastUpdate; }
    QString lastUpdateText() const;
    const Week& days() const { return m_days; }
    RowListModel* lessons() const { return m_lessons; }
    bool hasAnyClasses() const { return !m_lessons->isEmpty(); }
    QString emptyIcon() const;
    QString emptyMessage() const;
    QString emptySubtitle() const;

Q_SIGNALS:
    void offlineChanged();
    void lastUpdateChanged();
    void weekChanged();
    // The students sheet of one class: its id, its name as the card shows it, its subject (null when none).
    void classSheetRequested(const QString& classId, const QString& className, const QVariant& subjectName);

protected:
    void onStart() override;

private:
    QCoro::Task<> fetchData();
    void setDays(Week days);
    void setOffline(bool offline);
    void setLastUpdate(std::optional<QDateTime> lastUpdate);

    RowListModel* m_lessons = nullptr;
    Week m_days;
    bool m_offline = false;
    std::optional<QDateTime> m_lastUpdate;
};

// The students of one class, in a sheet opened from a lesson card. Loads once when it starts; the list is
// forgotten with the sheet. It never shows a notice: a failure (the 10-second limit included) shows its
// message in the sheet in place of the empty line.
class ClassStudentsBottomSheetState : public ScreenState {
    Q_OBJECT
    QML_NAMED_ELEMENT(ClassStudentsBottomSheetState)

    Q_PROPERTY(QString classId READ classId WRITE setClassId NOTIFY classChanged)
    Q_PROPERTY(QString className READ className WRITE setClassName NOTIFY classChanged)
    // The lesson's subject name, or null.
    Q_PROPERTY(QVariant subjectName READ subjectName WRITE setSubjectName NOTIFY classChanged)
    // "Cours: " + the subject; empty when there is none (no line shown).
    Q_PROPERTY(QString subjectLine READ subjectLine NOTIFY classChanged)
    // Roles: name.
    Q_PROPERTY(tavrin::RowListModel* students READ students CONSTANT)
    Q_PROPERTY(QString countText READ countText NOTIFY studentsChanged)
    // The class really has no student.
    Q_PROPERTY(bool showEmpty READ showEmpty NOTIFY studentsChanged)
    // The load failed: its message ("Vérifiez votre connexion internet." after the limit); else empty.
    Q_PROPERTY(QString failureText READ failureText NOTIFY studentsChanged)

public:
    explicit ClassStudentsBottomSheetState(QObject* parent = nullptr);
    ~ClassStudentsBottomSheetState() override;

    QString classId() const { return m_classId; }
    void setClassId(const QString& classId);
    QString className() const { return m_className; }
    void setClassName(const QString& className);
    QVariant subjectName() const { return m_subjectName; }
    void setSubjectName(const QVariant& subjectName);
    QString subjectLine() const;

    RowListModel* students() const { return m_students; }
    QString countText() const;
    bool showEmpty() const { return !loading() && m_students->isEmpty() && m_failureText.isEmpty(); }
    QString failureText() const { return m_failureText; }

Q_SIGNALS:
    void classChanged();
    void studentsChanged();

protected:
    void onStart() override;

private:
    QCoro::Task<> fetchStudents();

    QString m_classId;
    QString m_className;
    QVariant m_subjectName;
    RowListModel* m_students = nullptr;
    QString m_failureText;
};

}  // namespace tavrin::professeur
