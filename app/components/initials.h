#pragma once
// Initials of a person's name, shared by the title bar, the profile and the account screens.
#include <QString>

namespace tavrin {

// The first characters of the first two words, upper-cased. The name is split at each single blank and
// parts that are blank after trimming are dropped; with no part left the result is `emptyText`
// ("" for the signed-in user, "?" for a student).
QString initialsOf(const QString& fullName, const QString& emptyText = QString());

}  // namespace tavrin
