#pragma once
// The director of discipline's copy of the discipline sheet: classes are every class of the school ("id",
// "nom"); a failed load goes to the opener's onError, even after a dismissal; " Toute la classe est présente"
// first warns when some student already has a recorded status.
// Every rule is in DisciplineSheetState (screens/shared/discipline_sheet_state.h), which also says how an
// opener creates the sheet (DirecteurDisciplineSheet.qml), wires onSuccess/onError and where the dialogs show.
#include "screens/shared/discipline_sheet_state.h"

#include <QtQml/qqmlregistration.h>

namespace tavrin::directeur {

class DisciplineBottomSheetState : public DisciplineSheetState {
    Q_OBJECT
    QML_NAMED_ELEMENT(DirecteurDisciplineBottomSheetState)

public:
    explicit DisciplineBottomSheetState(QObject* parent = nullptr)
        : DisciplineSheetState(DisciplineSheetPolicy::director(), parent) {}
};

}  // namespace tavrin::directeur
