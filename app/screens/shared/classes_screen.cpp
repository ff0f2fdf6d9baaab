#include "screens/shared/classes_screen.h"

#include "kit/ui_helpers.h"
#include "routing/page_stack.h"
#include "screens/shared/shared_rows.h"
#include "services/api_client.h"
#include "services/session_service.h"

namespace tavrin {

ClassesScreenState::ClassesScreenState(QObject* parent)
    : ScreenState(parent),
      m_classes({RowListModel::field("classId", {"id"}), RowListModel::field("name", {"nom"}, QStringLiteral("Classe"))},
                this) {
    setLoading(true);
}

bool ClassesScreenState::isAdministrativeRole(const QString& role) {
    return role == QLatin1String("Directeur_Discipline") || role == QLatin1String("Secretaire_Prefet") ||
           role == QStringLiteral("Secrétaire_Préfet") || role == QLatin1String("Super_Admin");
}

void ClassesScreenState::onStart() { fetchClasses(); }

void ClassesScreenState::reload() { fetchClasses(); }

bool ClassesScreenState::openClass(int index, bool blocking) {
    if (!m_classes.validIndex(index)) return false;
    QVariantMap properties;
    properties[QStringLiteral("classId")] = m_classes.value(index, "classId");
    properties[QStringLiteral("className")] = m_classes.value(index, "name");
    const QString page = blocking ? QStringLiteral("screens/shared/StudentsBlockListScreen.qml")
                                  : QStringLiteral("screens/shared/StudentsListScreen.qml");
    return PageStack::instance().push(PageStack::modulePage(page), properties);
}

QCoro::Task<> ClassesScreenState::fetchClasses() {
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
        const bool admin = isAdministrativeRole(session->role);
        Json params = Json::object();
        shared::addRole(params, *session);
        shared::addSchool(params, *session);
        shared::addUser(params, *session);
        auto asking = ApiClient::instance().rpc(QStringLiteral("get_classes_by_school"), std::move(params), *session);
        const Json reply = co_await std::move(asking);
        if (!guard || !isLatest(request)) co_return;
        m_classes.setRows(shared::rowsOfReply(reply));
        if (m_isAdmin != admin) {
            m_isAdmin = admin;
            Q_EMIT isAdminChanged();
        }
        setLoading(false);
    } catch (...) {
        if (!guard || !isLatest(request)) co_return;
        UiHelpers::showError(noticeView(), QStringLiteral("Erreur de chargement des classes"));
        setLoading(false);
    }
}

}  // namespace tavrin
