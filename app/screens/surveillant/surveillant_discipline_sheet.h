#pragma once
// The supervisor's copy of the discipline sheet: classes are the supervisor's own ("class_id", "class_name");
// a failed load shows on the sheet while it is open; " Toute la classe est présente" always asks the class
// question.
// Every rule is in DisciplineSheetState (screens/shared/discipline_sheet_state.h), which also says how an
// opener creates the sheet (SurveillantDisciplineSheet.qml), wires onSuccess/onError and where the dialogs show.
#include "screens/shared/discipline_sheet_state.h"

#include <QtQml/qqmlregistration.h>

namespace tavrin::surveillant {

class DisciplineBottomSheetState : public DisciplineSheetState {
    Q_OBJECT
    QML_NAMED_ELEMENT(SurveillantDisciplineBottomSheetState)

public:
    explicit DisciplineBottomSheetState(QObject* parent = nullptr)
        : DisciplineSheetState(DisciplineSheetPolicy::supervisor(), parent) {}
};

}  // namespace tavrin::surveillant
