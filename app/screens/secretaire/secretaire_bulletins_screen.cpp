/*
 * Supplies the shared report-card upload with class rows from ApiClient's fetchClasses, asked with
 * the given session.
 */
#include "screens/secretaire/secretaire_bulletins_screen.h"

#include "services/api_client.h"

namespace tavrin::secretaire {

QCoro::Task<Json> BulletinsScreenState::fetchClassRows(UserSession session) {
    auto asking = ApiClient::instance().fetchClasses(std::move(session));
    co_return co_await std::move(asking);
}

}  // namespace tavrin::secretaire
