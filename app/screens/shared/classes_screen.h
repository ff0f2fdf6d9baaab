#pragma once
// The school's classes ("Mes classes"). For the administrative roles a second tab "Blocage & Réhab." lists
// the same classes; a class of the first tab opens its students, of the second its blocking list.
//
// The list loads once when the screen starts and again on every pull-down (the empty view included, so a
// failed first load can be retried). Only the newest load changes what is shown. The tabs appear only
// together with a successful load.
//
// A home embeds it as one of its tab pages: `ClassesScreen {}` (no parameter); the view pushes
// StudentsListScreen / StudentsBlockListScreen over the shell (openClass).
#include "core/json.h"
#include "kit/row_list_model.h"
#include "kit/screen_state.h"

#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

namespace tavrin {

class ClassesScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    // Roles: classId ("id", else ""), name ("nom", else "Classe").
    Q_PROPERTY(tavrin::RowListModel* classes READ classes CONSTANT)
    Q_PROPERTY(bool isAdmin READ isAdmin NOTIFY isAdminChanged)

public:
    explicit ClassesScreenState(QObject* parent = nullptr);

    RowListModel* classes() { return &m_classes; }
    bool isAdmin() const { return m_isAdmin; }

    // "Directeur_Discipline", "Secretaire_Prefet", "Secrétaire_Préfet", "Super_Admin".
    static bool isAdministrativeRole(const QString& role);

    // The pull-down: loads the list again (with the placeholder).
    Q_INVOKABLE void reload();
    // A tap on the class at `index`: its students (first tab) or its blocking list (`blocking`, second tab),
    // pushed over the shell with the row's identifier and name. False when nothing was pushed.
    Q_INVOKABLE bool openClass(int index, bool blocking);
    QCoro::Task<> fetchClasses();

Q_SIGNALS:
    void isAdminChanged();

protected:
    void onStart() override;

private:
    RowListModel m_classes;
    bool m_isAdmin = false;
};

}  // namespace tavrin
