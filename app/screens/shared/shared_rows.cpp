/*
 * Turns a JSON reply into a vector of rows and writes session fields into a request's parameters,
 * for screens that load lists from the server.
 */
#include "screens/shared/shared_rows.h"

#include "core/app_exception.h"

namespace tavrin::shared {

std::vector<Json> rowsOfReply(const Json& reply) {
    std::vector<Json> rows;
    if (reply.is_null()) return rows;
    if (!reply.is_array()) throw ScreenException::unexpectedReply();
    rows.reserve(reply.size());
    for (const Json& row : reply) {
        // One bad element rejects the whole reply: [{...}, 3] throws, and no partial list gets
        // out.
        if (!row.is_object()) throw ScreenException::unexpectedReply();
        rows.push_back(row);
    }
    return rows;
}

void addRole(Json& params, const UserSession& session) { params["p_role"] = toStd(session.role); }
void addSchool(Json& params, const UserSession& session) { params["p_school_id"] = toStd(session.schoolId); }
void addUser(Json& params, const UserSession& session) { params["p_user_id"] = toStd(session.userId); }

}  // namespace tavrin::shared
