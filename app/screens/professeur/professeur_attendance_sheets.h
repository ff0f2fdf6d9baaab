#pragma once
// The two sheets of a lesson's class in a "maternelle" or "primaire" school.
//
// AbsenceBottomSheetState: today's attendance of the class (the device's date); the teacher ticks the absent
// children and confirms; the newly absent ones are sent in one request. A row without an id is shown but
// cannot be ticked, so no empty id is ever sent. Children already absent are left out of what is sent.
//
// PickupBottomSheetState: the children of the class with whether they were fetched today; each pick-up is
// confirmed, sent on its own and shown in place. Several may be under way at once, one per child.
//
// Both report through succeeded()/failed() only. A reply of "query_class_attendance" or
// "query_class_pickup_status" that is neither nothing nor a list of objects (or, for the pick-ups, whose rows
// lack a text "student_id" or "student_name") ends the loading with "Erreur chargement: Exception: Réponse
// inattendue du serveur.".
#include "components/question.h"
#include "kit/row_list_model.h"
#include "screens/professeur/professeur_lesson_form.h"

#include <QSet>
#include <QString>
#include <vector>

namespace tavrin::professeur {

class AbsenceBottomSheetState : public tavrin::professeur::LessonFormState {
    Q_OBJECT
    QML_NAMED_ELEMENT(ProfesseurAbsenceSheetState)
    QML_UNCREATABLE("opened by the teacher's action screen")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(tavrin::RowListModel* rows READ rows CONSTANT)
    Q_PROPERTY(tavrin::Question* confirmation READ confirmation CONSTANT)
    Q_PROPERTY(bool submitting READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool allSelected READ allSelected NOTIFY selectionChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(QString confirmText READ confirmText NOTIFY selectionChanged)
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY selectionChanged)

public:
    explicit AbsenceBottomSheetState(Json schedule, QObject* parent = nullptr);

    // One attendance row as the sheet keeps it: exactly "student_id", "student_name", "attendance_status".
    static Json normalise(const Json& row);
    static bool isAbsent(const Json& row);
    // The device's date as the procedures take it ("2026-03-05"), worked out when called.
    static QString dayText();

    QString title() const { return QStringLiteral("Absences — ") + className(); }
    RowListModel* rows() const { return m_rows; }
    Question* confirmation() const { return m_confirmation; }
    const QSet<QString>& selectedIds() const { return m_selected; }
    // Ticked when every row that can be ticked is, and there is at least one.
    bool allSelected() const;
    int selectedCount() const { return int(m_selected.size()); }
    QString confirmText() const;
    bool canConfirm() const { return !m_selected.isEmpty() && !busy(); }

    // A tap on the card toggles the row; its box sets it.
    Q_INVOKABLE void toggleRow(int index);
    Q_INVOKABLE void setRowSelected(int index, bool selected);
    // A tap on the "Tout sélectionner" row: clears when ticked, else selects every row that can be.
    Q_INVOKABLE void toggleAll();
    Q_INVOKABLE void setAllSelected(bool selected);
    Q_INVOKABLE void submit();
    QCoro::Task<> submitTask();
    QCoro::Task<> fetchAttendance();

Q_SIGNALS:
    void selectionChanged();

protected:
    void onStart() override;

private:
    void changeSelection(QSet<QString> selected);
    void selectionFlagsChanged();

    RowListModel* m_rows;
    Question* m_confirmation;
    QSet<QString> m_selected;
};

class PickupBottomSheetState : public tavrin::professeur::LessonFormState {
    Q_OBJECT
    QML_NAMED_ELEMENT(ProfesseurPickupSheetState)
    QML_UNCREATABLE("opened by the teacher's action screen")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(tavrin::RowListModel* rows READ rows CONSTANT)
    Q_PROPERTY(tavrin::Question* confirmation READ confirmation CONSTANT)
    Q_PROPERTY(QString counterText READ counterText NOTIFY countsChanged)

public:
    explicit PickupBottomSheetState(Json schedule, QObject* parent = nullptr);

    static bool isPickedUp(const Json& row);

    QString title() const { return QStringLiteral("Retraits — ") + className(); }
    RowListModel* rows() const { return m_rows; }
    Question* confirmation() const { return m_confirmation; }
    int pickedUpCount() const;
    // picked up "/" rows.
    QString counterText() const;
    const QSet<QString>& recordingIds() const { return m_recording; }

    Q_INVOKABLE void markPickedUp(int index);
    QCoro::Task<> markPickedUpTask(int index);
    QCoro::Task<> fetchPickupStatus();

Q_SIGNALS:
    void countsChanged();

protected:
    void onStart() override;

private:
    void setRecording(const QString& id, bool recording);

    RowListModel* m_rows;
    Question* m_confirmation;
    QSet<QString> m_recording;
};

}  // namespace tavrin::professeur
