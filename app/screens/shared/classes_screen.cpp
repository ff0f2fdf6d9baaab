/*
 * Loads the classes for the current session into a list model and opens a student page for the
 * chosen row. The first start and a reload take the same path through fetchClasses(), which asks
 * the backend and then updates the rows and the administrative flag together.
 */
#include "screens/shared/classes_screen.h"

#include "kit/ui_helpers.h"
#include "kit/screen_load.h"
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

// The match is exact and case-sensitive. The accented spelling needs QStringLiteral, because
// QLatin1String would read its UTF-8 bytes as separate Latin-1 characters and never match.
bool ClassesScreenState::isAdministrativeRole(const QString& role) {
    return role == QLatin1String("Directeur_Discipline") || role == QLatin1String("Secretaire_Prefet") ||
           role == QStringLiteral("Secrétaire_Préfet") || role == QLatin1String("Super_Admin");
}

void ClassesScreenState::onStart() { fetchClasses(); }

void ClassesScreenState::reload() { fetchClasses(); }

// The caller picks the page through blocking; the role is not checked here. An index outside the
// model gives false and pushes nothing, otherwise the result is that of the push.
bool ClassesScreenState::openClass(int index, bool blocking) {
    if (!m_classes.validIndex(index)) return false;
    QVariantMap properties;
    properties[QStringLiteral("classId")] = m_classes.value(index, "classId");
    properties[QStringLiteral("className")] = m_classes.value(index, "name");
    const QString page = blocking ? QStringLiteral("screens/shared/StudentsBlockListScreen.qml")
                                  : QStringLiteral("screens/shared/StudentsListScreen.qml");
    return PageStack::instance().push(PageStack::modulePage(page), properties);
}

namespace {
// Carries the reply with the flag worked out from the session that asked for it, so both are
// applied in one step.
struct ClassesAndRole {
    Json classes;
    bool admin = false;
};
}  // namespace

QCoro::Task<> ClassesScreenState::fetchClasses() {
    return runLoad<ClassesAndRole>(this, {
        .ask = [](const UserSession& session) -> QCoro::Task<ClassesAndRole> {
            Json params = Json::object();
            shared::addRole(params, session);
            shared::addSchool(params, session);
            shared::addUser(params, session);
            auto asking = ApiClient::instance().rpc(QStringLiteral("get_classes_by_school"), std::move(params), session);
            Json classes = co_await std::move(asking);
            // The session is a reference read again after the await, so it must outlive the whole
            // request.
            co_return ClassesAndRole{std::move(classes), isAdministrativeRole(session.role)};
        },
        .show =
            [this](ClassesAndRole reply) {
                m_classes.setRows(shared::rowsOfReply(reply.classes));
                // The signal goes out only on a real change, so a reload under the same role does
                // not re-evaluate the view's bindings.
                if (m_isAdmin != reply.admin) {
                    m_isAdmin = reply.admin;
                    Q_EMIT isAdminChanged();
                }
            },
        .notice = QStringLiteral("Erreur de chargement des classes"),
    });
}

}  // namespace tavrin
