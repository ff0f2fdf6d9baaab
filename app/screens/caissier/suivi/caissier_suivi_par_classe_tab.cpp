/*
 * Loads the active school year and the school's classes as one answer, then shows both. A tap
 * pushes the class's payment overview and hands it the year's label, which that page sends on as
 * its academic year. The label and the rows therefore come from the same load.
 */
#include "screens/caissier/suivi/caissier_suivi_par_classe_tab.h"

#include "core/row_reader.h"
#include "kit/screen_load.h"
#include "routing/page_stack.h"
#include "screens/caissier/paiements/caissier_paiements_screen.h"
#include "services/api_client.h"
#include "services/class_lists.h"

namespace tavrin::caissier {

SuiviParClasseTabState::SuiviParClasseTabState(QObject* parent) : ScreenState(parent) {
    m_classes = new RowListModel(
        {RowListModel::field("classId", {"id"}),
         RowListModel::computed("name", [](const Json& row) { return QVariant(PaiementsScreenState::classNameFrom(row)); })},
        this);
    setLoading(true);
}

void SuiviParClasseTabState::fetchClasses() { load(); }

namespace {
// The load delivers a single value, so the two replies travel together; if either request throws,
// neither is shown.
struct YearAndClasses {
    std::optional<Json> year;
    ClassList classes;
};
}  // namespace

QCoro::Task<> SuiviParClasseTabState::load() {
    return runLoad<YearAndClasses>(this, {
        .ask = [guard = alive()](const UserSession& session) -> QCoro::Task<YearAndClasses> {
            auto askingYear = ApiClient::instance().fetchActiveSchoolYear(session);
            std::optional<Json> year = co_await std::move(askingYear);
            // Ends the load here when the tab is gone, before the second request is made.
            stopUnless(guard);
            auto askingClasses = class_lists::schoolClasses(session);
            ClassList classes = co_await std::move(askingClasses);
            co_return YearAndClasses{std::move(year), std::move(classes)};
        },
        .show =
            [this](YearAndClasses reply) {
                // Without an active year the label becomes empty, which also replaces one from an
                // earlier load.
                const QString label = reply.year ? rows::text(*reply.year, {"label"}) : QString();
                if (label != m_yearLabel) {
                    m_yearLabel = label;
                    Q_EMIT yearLabelChanged();
                }
                m_classes->setRows(std::move(reply.classes.rows));
            },
        .notice = QStringLiteral("Erreur de chargement des classes"),
        .rule = LoadRule::hiddenAnswersStay(),
    });
}

void SuiviParClasseTabState::openClass(int index) {
    if (!m_classes->validIndex(index)) return;
    // Refers into the model, so its texts are taken here, while the row is surely still there.
    const Json& row = m_classes->row(index);
    PageStack::instance().push(
        PageStack::modulePage(QStringLiteral("screens/caissier/suivi/CaissierSuiviClasseDetailPage.qml")),
        {{QStringLiteral("classId"), rows::text(row, {"id"})},
         {QStringLiteral("className"), PaiementsScreenState::classNameFrom(row)},
         {QStringLiteral("academicYear"), m_yearLabel}});
}

}  // namespace tavrin::caissier
