#include "components/initials.h"

#include <QStringList>

namespace tavrin {

namespace {
// The first character of a part, kept whole when it is a surrogate pair.
QString firstCharacter(const QString& part) {
    if (part.size() >= 2 && part.at(0).isHighSurrogate() && part.at(1).isLowSurrogate()) return part.left(2);
    return part.left(1);
}
}  // namespace

QString initialsOf(const QString& fullName, const QString& emptyText) {
    if (fullName.isEmpty()) return emptyText;
    QStringList parts;
    for (const QString& part : fullName.split(QLatin1Char(' '))) {
        if (!part.trimmed().isEmpty()) parts.append(part);
    }
    if (parts.isEmpty()) return emptyText;
    QString result = firstCharacter(parts.at(0));
    if (parts.size() >= 2) result += firstCharacter(parts.at(1));
    return result.toUpper();
}

}  // namespace tavrin
