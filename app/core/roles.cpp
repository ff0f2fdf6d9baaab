/*
 * Keeps the roles in one fixed table and answers lookups by scanning it in order. The label and
 * route lookups go through find() and differ in their fallback: an unknown code is shown as itself
 * but routed to the sign-in page.
 */
#include "core/roles.h"

namespace tavrin::roles {

const std::vector<RoleInfo>& all() {
    static const std::vector<RoleInfo> table = {
        {parent, QStringLiteral("Parent"), QStringLiteral("/parent/home")},
        {professeur, QStringLiteral("Professeur"), QStringLiteral("/professeur/home")},
        {surveillant, QStringLiteral("Surveillant"), QStringLiteral("/surveillant/home")},
        {directeurDiscipline, QStringLiteral("Directeur de discipline"), QStringLiteral("/directeur/home")},
        {secretairePrefet, QStringLiteral("Secrétaire / Préfet"), QStringLiteral("/secretaire/home")},
        {caissier, QStringLiteral("Caissier"), QStringLiteral("/caissier/home")},
    };
    return table;
}

// The pointer refers into the static table, which is built on the first call of all() and not
// changed afterwards, so callers may keep it but must not delete it.
const RoleInfo* find(const QString& code) {
    for (const RoleInfo& r : all())
        if (r.code == code) return &r;
    return nullptr;
}

QString label(const QString& code) {
    const RoleInfo* r = find(code);
    return r ? r->label : code;
}

QString homeRoute(const QString& code) {
    const RoleInfo* r = find(code);
    return r ? r->homeRoute : QStringLiteral("/auth/login");
}

bool isHomeRoute(const QString& path) {
    for (const RoleInfo& r : all())
        if (r.homeRoute == path) return true;
    return false;
}

}  // namespace tavrin::roles
