/*
 * Supplies the homeroom classes of the session's teacher as the class rows of the shared
 * report-card upload page.
 */
#include "screens/professeur/professeur_bulletin_tab.h"

#include "services/api_client.h"

namespace tavrin::professeur {

QCoro::Task<Json> BulletinTabState::fetchClassRows(UserSession session) {
    auto asking = ApiClient::instance().fetchTeacherHomeroomClasses(std::move(session));
    co_return co_await std::move(asking);
}

}  // namespace tavrin::professeur
