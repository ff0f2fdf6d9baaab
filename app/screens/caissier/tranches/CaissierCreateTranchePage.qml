import QtQuick
import Tavrin

// The creation page of a tranche, pushed by the list with its form model.
CaissierTrancheFormPage {
    objectName: "caissierCreateTranchePage"
}
