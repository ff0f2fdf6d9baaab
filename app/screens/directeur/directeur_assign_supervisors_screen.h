#pragma once
// "Attributions Surveillants": where the director of discipline decides which classes each supervisor looks
// after. The school's supervisors are chips; choosing one shows every class of the school with a switch that
// is on for the classes assigned to that supervisor; turning a switch assigns or unassigns the class at once.
//
// Loading, once when the screen starts: "query_profiles_by_role" ("Surveillant"), then "query_classes"; the
// two lists are kept only when both succeeded, else "Erreur: " + the error's text form and nothing is kept.
// Choosing a chip (not the one already chosen; a supervisor row without an "id" cannot be chosen) loads
// "query_supervisor_classes" for that supervisor, every switch off meanwhile; a failure shows
// "Erreur attributions: " + text form, the switches staying off.
//
// A switch ("insert_supervisor_class" / "delete_supervisor_class") moves only once the backend accepted the
// change; while it runs every switch is disabled and the list covered (`saving`); a refusal shows
// "Erreur lors de la mise à jour" and the switch stays where it was.
//
// Latest answer wins: an answer for a supervisor who is no longer the chosen one (their assignments, or a
// switch changed just before another chip was chosen) changes nothing shown for the newly chosen one; a
// stale switch answer still ends the saving state.
#include "core/json.h"
#include "kit/row_list_model.h"
#include "kit/screen_state.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <qcoro/qcorotask.h>

namespace tavrin::directeur {

class AssignSupervisorsScreenState : public ScreenState {
    Q_OBJECT
    QML_NAMED_ELEMENT(DirecteurAssignSupervisorsScreenState)
    // Roles: supervisorId ("id", else ""), name ("full_name", else "—"), selectable (has an id), selected.
    Q_PROPERTY(tavrin::RowListModel* supervisors READ supervisors CONSTANT)
    // Roles: classId ("id", else ""), name ("nom", else "—"), code ("code", else ""), assigned.
    Q_PROPERTY(tavrin::RowListModel* classes READ classes CONSTANT)
    Q_PROPERTY(QString selectedSupervisorId READ selectedSupervisorIdText NOTIFY selectionChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)
    // An assignment or unassignment runs: the switches are disabled and the list is covered.
    Q_PROPERTY(bool saving READ saving NOTIFY busyChanged)
    // What the page shows under the title bar.
    Q_PROPERTY(bool showInitialProgress READ showInitialProgress NOTIFY viewStateChanged)
    Q_PROPERTY(bool showPrompt READ showPrompt NOTIFY viewStateChanged)
    Q_PROPERTY(bool showClassProgress READ showClassProgress NOTIFY viewStateChanged)
    Q_PROPERTY(bool showClassList READ showClassList NOTIFY viewStateChanged)

public:
    static inline const QString supervisorRole = QStringLiteral("Surveillant");
    static QString missingName() { return QStringLiteral("—"); }

    explicit AssignSupervisorsScreenState(QObject* parent = nullptr);

    RowListModel* supervisors() { return &m_supervisors; }
    RowListModel* classes() { return &m_classes; }
    std::optional<QString> selectedSupervisorId() const { return m_selected; }
    QString selectedSupervisorIdText() const { return m_selected.value_or(QString()); }
    bool hasSelection() const { return m_selected.has_value(); }
    bool saving() const { return busy(); }
    const QSet<QString>& assignedClassIds() const { return m_assigned; }
    bool isAssigned(const QString& classId) const { return m_assigned.contains(classId); }

    bool showInitialProgress() const { return loading() && m_supervisors.isEmpty(); }
    bool showPrompt() const { return !showInitialProgress() && !hasSelection(); }
    bool showClassProgress() const { return !showInitialProgress() && hasSelection() && loading(); }
    bool showClassList() const { return !showInitialProgress() && hasSelection() && !loading(); }

    // A chip: chooses the supervisor at `index` and loads their classes. False (nothing sent) for the chip
    // already chosen, a row without an id, or no such row.
    Q_INVOKABLE bool chooseSupervisor(int index);
    // A switch: asks to assign (`on`) or unassign the class at `index` for the chosen supervisor. False
    // (nothing sent) without a chosen supervisor, while a change runs, or for a class without an id.
    Q_INVOKABLE bool toggleAssignment(int index, bool on);

    QCoro::Task<> fetchData();

Q_SIGNALS:
    void selectionChanged();
    void viewStateChanged();

protected:
    void onStart() override;

private:
    static std::optional<QString> idOf(const Json& row, const char* key);
    QCoro::Task<> loadAssignments(QString supervisorId, quint64 request);
    QCoro::Task<> changeAssignment(QString supervisorId, QString classId, bool on, quint64 selection);
    void refreshClass(const QString& classId);

    RowListModel m_supervisors;
    RowListModel m_classes;
    std::optional<QString> m_selected;
    QSet<QString> m_assigned;
    // One number per choice of a supervisor: only the answers asked for the current choice show.
    RequestToken m_selection;
    quint64 m_currentSelection = 0;
};

}  // namespace tavrin::directeur
