#include "screens/caissier/paiements/caissier_paiements_screen.h"

#include "kit/ui_helpers.h"
#include "core/row_reader.h"
#include "routing/page_stack.h"
#include "services/api_client.h"
#include "services/session_service.h"

namespace tavrin::caissier {

QString PaiementsScreenState::classNameFrom(const Json& row) {
    return rows::text(row, {"nom", "name", "class_name", "label", "class_nom"}, QStringLiteral("Classe"));
}

PaiementsScreenState::PaiementsScreenState(QObject* parent) : ScreenState(parent) {
    m_classes = new RowListModel({RowListModel::field("classId", {"id"}),
                                  RowListModel::computed("name", [](const Json& row) { return QVariant(classNameFrom(row)); })},
                                 this);
    setLoading(true);
}

void PaiementsScreenState::fetchClasses() { load(); }

QCoro::Task<> PaiementsScreenState::load() {
    auto guard = alive();
    const quint64 request = newRequest();
    setLoading(true);
    try {
        auto reading = SessionService::instance().get();
        const std::optional<UserSession> session = co_await std::move(reading);
        if (!guard) co_return;
        if (!session) {
            if (isLatest(request)) setLoading(false);
            co_return;
        }
        auto fetching = ApiClient::instance().fetchClasses(*session);
        const Json classes = co_await std::move(fetching);
        if (!guard || !isLatest(request) || !isShown()) co_return;
        std::vector<Json> list(classes.begin(), classes.end());
        m_classes->setRows(std::move(list));
        setLoading(false);
    } catch (...) {
        if (!guard || !isLatest(request)) co_return;
        setLoading(false);
        if (isShown()) UiHelpers::showError(noticeView(), QStringLiteral("Erreur de chargement des classes"));
    }
}

void PaiementsScreenState::openClass(int index) {
    if (!m_classes->validIndex(index)) return;
    const Json& row = m_classes->row(index);
    PageStack::instance().push(PageStack::modulePage(QStringLiteral("screens/caissier/paiements/CaissierClasseElevesPage.qml")),
                               {{QStringLiteral("classId"), rows::text(row, {"id"})},
                                {QStringLiteral("className"), classNameFrom(row)}});
}

}  // namespace tavrin::caissier
