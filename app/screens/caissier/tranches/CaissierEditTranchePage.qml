import QtQuick
import Tavrin

// The edit page of a tranche, pushed by the list with its form model.
CaissierTrancheFormPage {
    objectName: "caissierEditTranchePage"
}
