#pragma once
// The cashier's "Paiements" tab: the school's classes; a tap opens the class's student list
// (ClasseElevesPageState), where a payment is recorded.
#include "kit/row_list_model.h"
#include "kit/screen_state.h"

#include <qcoro/qcorotask.h>

namespace tavrin::caissier {

class PaiementsScreenState : public ScreenState {
    Q_OBJECT
    QML_NAMED_ELEMENT(CaissierPaiementsScreenState)
    // Roles: classId (empty when missing), name ("nom", "name", "class_name", "label", "class_nom"; "Classe").
    Q_PROPERTY(tavrin::RowListModel* classes READ classes CONSTANT)

public:
    explicit PaiementsScreenState(QObject* parent = nullptr);

    RowListModel* classes() const { return m_classes; }
    // A class row's name as the list shows it.
    static QString classNameFrom(const Json& row);

    Q_INVOKABLE void fetchClasses();
    // A tap on a class: pushes its student list.
    Q_INVOKABLE void openClass(int index);

protected:
    void onStart() override { fetchClasses(); }

private:
    QCoro::Task<> load();
    RowListModel* m_classes = nullptr;
};

}  // namespace tavrin::caissier
