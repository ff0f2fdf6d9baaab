#pragma once
// What the shared lists (classes, students, statuses) have in common: the session's three parameters and
// the reading of a reply that should be a list of rows.
#include "core/json.h"
#include "models/user_session.h"

#include <vector>

namespace tavrin::shared {

// The rows of a list reply: null is an empty list; anything but a list of objects fails with
// "Réponse inattendue du serveur.".
std::vector<Json> rowsOfReply(const Json& reply);

// The session's parameters in the order given, appended to `params`.
void addRole(Json& params, const UserSession& session);
void addSchool(Json& params, const UserSession& session);
void addUser(Json& params, const UserSession& session);

}  // namespace tavrin::shared
