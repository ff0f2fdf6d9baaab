#pragma once
// The students of one class, pushed over the shell from a class of the classes screen: a numbered list
// with each student's initials, name and matricule; a tap opens the student's card.
//
// View: `StudentsListScreen { classId: ...; className: ... }` pushed on the app's page stack.
#include "core/json.h"
#include "kit/row_list_model.h"
#include "kit/screen_state.h"
#include "screens/shared/student_card_dialog.h"

#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

namespace tavrin {

class StudentsListScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString classId READ classId WRITE setClassId NOTIFY classChanged)
    Q_PROPERTY(QString className READ className WRITE setClassName NOTIFY classChanged)
    // Roles: number ("1."...), initials ("?" without a name), name ("name", else ""), matricule (else "").
    Q_PROPERTY(tavrin::RowListModel* students READ students CONSTANT)
    // The card of the student last tapped (null until one is).
    Q_PROPERTY(tavrin::StudentCardDialogState* card READ card NOTIFY cardChanged)

public:
    explicit StudentsListScreenState(QObject* parent = nullptr);

    QString classId() const { return m_classId; }
    void setClassId(const QString& id);
    QString className() const { return m_className; }
    void setClassName(const QString& name);
    RowListModel* students() { return &m_students; }
    StudentCardDialogState* card() const { return m_card; }

    // A student's initials: "?" when the name has no word.
    static QString getInitials(const QString& name);

    // The pull-down.
    Q_INVOKABLE void reload();
    // A tap on the row at `index`: its card (cardOpened tells the view to show it).
    Q_INVOKABLE void openCard(int index);
    QCoro::Task<> fetchStudents();

Q_SIGNALS:
    void classChanged();
    void cardChanged();
    void cardOpened();

protected:
    void onStart() override;

private:
    QString m_classId;
    QString m_className;
    RowListModel m_students;
    StudentCardDialogState* m_card = nullptr;
};

}  // namespace tavrin
