/*
 * Loads the school's classes into a row model and opens the student list of the class that was
 * tapped. The rows stay in the model, and a tap reads its class back from them by index.
 */
#include "screens/caissier/paiements/caissier_paiements_screen.h"

#include "core/row_reader.h"
#include "kit/screen_load.h"
#include "routing/page_stack.h"
#include "services/class_lists.h"

namespace tavrin::caissier {

// Static, as the follow-up's class tab names its rows with it too: one class bears the same name
// on both lists and on the pages they push.
QString PaiementsScreenState::classNameFrom(const Json& row) {
    return rows::text(row, {"nom", "name", "class_name", "label", "class_nom"}, QStringLiteral("Classe"));
}

PaiementsScreenState::PaiementsScreenState(QObject* parent) : ScreenState(parent) {
    m_classes = new RowListModel({RowListModel::field("classId", {"id"}),
                                  RowListModel::computed("name", [](const Json& row) { return QVariant(classNameFrom(row)); })},
                                 this);
    // Set before any request, so that the still empty model is not taken for a school without
    // classes.
    setLoading(true);
}

void PaiementsScreenState::fetchClasses() { load(); }

QCoro::Task<> PaiementsScreenState::load() {
    return runLoad<ClassList>(this, {
        .ask = [](const UserSession& session) { return class_lists::schoolClasses(session); },
        .show = [this](ClassList classes) { m_classes->setRows(std::move(classes.rows)); },
        .notice = QStringLiteral("Erreur de chargement des classes"),
        // A hidden list keeps what it shows; a failure still ends its loading.
        .rule = {.answer = WhenHidden::Stays},
    });
}

void PaiementsScreenState::openClass(int index) {
    // Checked before row() is read, as a reload may have replaced the rows with fewer ones.
    if (!m_classes->validIndex(index)) return;
    const Json& row = m_classes->row(index);
    PageStack::instance().push(PageStack::modulePage(QStringLiteral("screens/caissier/paiements/CaissierClasseElevesPage.qml")),
                               {{QStringLiteral("classId"), rows::text(row, {"id"})},
                                {QStringLiteral("className"), classNameFrom(row)}});
}

}  // namespace tavrin::caissier
