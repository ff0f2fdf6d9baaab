import QtQuick
import Tavrin

// The director of discipline's copy of the discipline sheet. An opener creates one per opening, sets actionType, classes
// and parentContext, handles onSuccess and onError, and opens it (see discipline_sheet_state.h).
DisciplineBottomSheet {
    id: root
    property alias actionType: model.actionType
    property alias classes: model.classes
    property alias parentContext: model.parentContext
    sheetState: DirecteurDisciplineBottomSheetState {
        id: model
        view: root.contentItem
    }
}
