#pragma once
// The follow-up's "Par classe" tab: the active school year's label and the school's classes; a tap pushes
// the class's payment overview (SuiviClasseDetailPageState). The tab is created, and loads, each time it
// comes into view.
#include "kit/row_list_model.h"
#include "kit/screen_state.h"

#include <qcoro/qcorotask.h>

namespace tavrin::caissier {

class SuiviParClasseTabState : public ScreenState {
    Q_OBJECT
    QML_NAMED_ELEMENT(CaissierSuiviParClasseTabState)
    // Roles: classId (empty when missing), name ("nom", "name", "class_name", "label", "class_nom"; "Classe").
    Q_PROPERTY(tavrin::RowListModel* classes READ classes CONSTANT)
    Q_PROPERTY(QString yearLabel READ yearLabel NOTIFY yearLabelChanged)

public:
    explicit SuiviParClasseTabState(QObject* parent = nullptr);

    RowListModel* classes() const { return m_classes; }
    QString yearLabel() const { return m_yearLabel; }

    Q_INVOKABLE void fetchClasses();
    Q_INVOKABLE void openClass(int index);
    QCoro::Task<> load();

Q_SIGNALS:
    void yearLabelChanged();

protected:
    void onStart() override { fetchClasses(); }

private:
    RowListModel* m_classes = nullptr;
    QString m_yearLabel;
};

}  // namespace tavrin::caissier
