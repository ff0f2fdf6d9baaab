#include "screens/caissier/suivi/caissier_suivi_par_classe_tab.h"

#include "kit/ui_helpers.h"
#include "core/row_reader.h"
#include "routing/page_stack.h"
#include "screens/caissier/paiements/caissier_paiements_screen.h"
#include "services/api_client.h"
#include "services/session_service.h"

namespace tavrin::caissier {

SuiviParClasseTabState::SuiviParClasseTabState(QObject* parent) : ScreenState(parent) {
    m_classes = new RowListModel(
        {RowListModel::field("classId", {"id"}),
         RowListModel::computed("name", [](const Json& row) { return QVariant(PaiementsScreenState::classNameFrom(row)); })},
        this);
    setLoading(true);
}

void SuiviParClasseTabState::fetchClasses() { load(); }

QCoro::Task<> SuiviParClasseTabState::load() {
    auto guard = alive();
    const quint64 request = newRequest();
    setLoading(true);
    try {
        auto reading = SessionService::instance().get();
        const std::optional<UserSession> session = co_await std::move(reading);
        if (!guard || !isLatest(request)) co_return;
        if (!session) {
            setLoading(false);
            co_return;
        }
        auto askingYear = ApiClient::instance().fetchActiveSchoolYear(*session);
        const std::optional<Json> year = co_await std::move(askingYear);
        if (!guard) co_return;
        auto askingClasses = ApiClient::instance().fetchClasses(*session);
        const Json classes = co_await std::move(askingClasses);
        if (!guard || !isLatest(request) || !isShown()) co_return;
        const QString label = year ? rows::text(*year, {"label"}) : QString();
        if (label != m_yearLabel) {
            m_yearLabel = label;
            Q_EMIT yearLabelChanged();
        }
        std::vector<Json> list;
        if (classes.is_array())
            for (const Json& row : classes) list.push_back(row);
        m_classes->setRows(std::move(list));
        setLoading(false);
    } catch (...) {
        if (!guard || !isLatest(request) || !isShown()) co_return;
        UiHelpers::showError(noticeView(), QStringLiteral("Erreur de chargement des classes"));
        setLoading(false);
    }
}

void SuiviParClasseTabState::openClass(int index) {
    if (!m_classes->validIndex(index)) return;
    const Json& row = m_classes->row(index);
    PageStack::instance().push(
        PageStack::modulePage(QStringLiteral("screens/caissier/suivi/CaissierSuiviClasseDetailPage.qml")),
        {{QStringLiteral("classId"), rows::text(row, {"id"})},
         {QStringLiteral("className"), PaiementsScreenState::classNameFrom(row)},
         {QStringLiteral("academicYear"), m_yearLabel}});
}

}  // namespace tavrin::caissier
