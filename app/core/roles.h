#pragma once
// The app's roles: the code the backend gives a session, the label people read, and the role's home route.
#include <QString>
#include <vector>

namespace tavrin::roles {

struct RoleInfo {
    QString code;       // "Directeur_Discipline"
    QString label;      // "Directeur de discipline"
    QString homeRoute;  // "/directeur/home"
};

// The six roles, in the order of the routes.
const std::vector<RoleInfo>& all();
// The role of a code (exact comparison), or nothing.
const RoleInfo* find(const QString& code);
// The label of a code; an unknown code reads as itself.
QString label(const QString& code);
// The home route of a code; an unknown code leads to the sign-in, "/auth/login".
QString homeRoute(const QString& code);
// True when `path` is one of the six home routes.
bool isHomeRoute(const QString& path);

inline const QString parent = QStringLiteral("Parent");
inline const QString professeur = QStringLiteral("Professeur");
inline const QString surveillant = QStringLiteral("Surveillant");
inline const QString directeurDiscipline = QStringLiteral("Directeur_Discipline");
inline const QString secretairePrefet = QStringLiteral("Secretaire_Prefet");
inline const QString caissier = QStringLiteral("Caissier");

}  // namespace tavrin::roles
