#pragma once
// "Suspensions : <class>": the students of one class with their status, pushed over the shell from a class
// of the blocking tab, to block an active student or rehabilitate a blocked one after a confirmation.
// One toggle at a time for the whole list; after a success the list loads again.
//
// View: `StudentsBlockListScreen { classId: ...; className: ... }` pushed on the app's page stack.
#include "components/question.h"
#include "core/json.h"
#include "kit/row_list_model.h"
#include "kit/screen_state.h"

#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

namespace tavrin {

class StudentsBlockListScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString classId READ classId WRITE setClassId NOTIFY classChanged)
    Q_PROPERTY(QString className READ className WRITE setClassName NOTIFY classChanged)
    Q_PROPERTY(QString title READ title NOTIFY classChanged)
    // Roles: number, studentId ("student_id", else "id", else ""), name ("student_name", else "name", else
    // "Inconnu"), matriculeLine ("Matricule: " + matricule, else "-"), status (else "active"), blocked,
    // buttonText ("Bloquer" / "Réhabiliter").
    Q_PROPERTY(tavrin::RowListModel* students READ students CONSTANT)
    Q_PROPERTY(bool isToggling READ isToggling NOTIFY isTogglingChanged)
    // The confirmation of a toggle (TavConfirmDialog).
    Q_PROPERTY(tavrin::Question* confirmQuestion READ confirmQuestion CONSTANT)

public:
    explicit StudentsBlockListScreenState(QObject* parent = nullptr);

    QString classId() const { return m_classId; }
    void setClassId(const QString& id);
    QString className() const { return m_className; }
    void setClassName(const QString& name);
    QString title() const { return QStringLiteral("Suspensions : ") + m_className; }
    RowListModel* students() { return &m_students; }
    bool isToggling() const { return m_isToggling; }
    Question* confirmQuestion() { return &m_confirm; }

    // A status row counts as active when its status is exactly "active".
    static bool isActive(const Json& row);

    Q_INVOKABLE void reload();
    // The button of the row at `index`.
    Q_INVOKABLE void pressRow(int index);
    QCoro::Task<> fetchStudents();
    QCoro::Task<> toggleStatus(QString studentId, QString status);

Q_SIGNALS:
    void classChanged();
    void isTogglingChanged();

protected:
    void onStart() override;

private:
    void setToggling(bool toggling);

    QString m_classId;
    QString m_className;
    RowListModel m_students;
    bool m_isToggling = false;
    Question m_confirm;
};

}  // namespace tavrin
