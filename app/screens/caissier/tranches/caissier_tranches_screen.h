#pragma once
// The cashier's first tab: the fee instalments ("tranches") of the active school year, one card each, with
// the buttons that open the edit and the creation forms (TrancheFormState). A tranche that students have
// already paid for is locked: its edit button answers with the "Modification impossible" dialog.
//
// Loading: the session, the active year, the classes (for the id-to-name map of the chips), then
// "get_fee_structures". A failure keeps the previous rows and says "Erreur de chargement des tranches".
#include "components/question.h"
#include "core/json.h"
#include "kit/row_list_model.h"
#include "kit/screen_state.h"

#include <QHash>
#include <QPointer>
#include <qcoro/qcorotask.h>

namespace tavrin::caissier {

class TrancheFormState;

class TranchesScreenState : public ScreenState {
    Q_OBJECT
    QML_NAMED_ELEMENT(CaissierTranchesScreenState)
    // Roles: label, amountText (empty when the amount does not read), startText ("Début: dd/MM/yyyy" or
    // empty), endText, locked, editTooltip, classNames (a list of texts).
    Q_PROPERTY(tavrin::RowListModel* tranches READ tranches CONSTANT)
    // The dialog of a locked tranche (title, text, buttonText).
    Q_PROPERTY(tavrin::Question* lockedDialog READ lockedDialog CONSTANT)

public:
    explicit TranchesScreenState(QObject* parent = nullptr);
    ~TranchesScreenState() override;

    RowListModel* tranches() const { return m_tranches; }
    Question* lockedDialog() const { return m_lockedDialog; }
    const QHash<QString, QString>& classNames() const { return m_classNames; }

    // Loads or reloads the list (the newest load wins).
    Q_INVOKABLE void fetchTranches();
    // The add button: pushes the creation page.
    Q_INVOKABLE void openCreate();
    // A card's edit button.
    Q_INVOKABLE void openEdit(int index);

    // The forms, once they have opened (tests drive them directly).
    TrancheFormState* lastForm() const { return m_lastForm; }
    // A form saved: its notices on this screen's behalf, the page closes, the list reloads.
    void formSaved(const QString& notice, const QString& failure);

protected:
    void onStart() override { fetchTranches(); }

private:
    QCoro::Task<> load();
    QCoro::Task<> showLocked();
    void openForm(TrancheFormState* form, const QString& page);

    RowListModel* m_tranches = nullptr;
    Question* m_lockedDialog = nullptr;
    QHash<QString, QString> m_classNames;
    QPointer<TrancheFormState> m_lastForm;
};

}  // namespace tavrin::caissier
