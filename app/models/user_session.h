#pragma once
#include "core/json.h"

#include <QString>
#include <optional>
#include <stdexcept>

namespace tavrin {

// The signed-in user. Immutable once built.
struct UserSession {
    QString userId;
    QString role;
    QString schoolId;
    QString fullName;
    QString schoolName;
    std::optional<QString> matricule;

    // Reads the six keys; a missing or non-text required key throws std::invalid_argument.
    static UserSession fromMap(const Json& map);
    // Exactly the six keys in order; "matricule" always present, null when there is none.
    Json toMap() const;
    // Compact JSON text of toMap().
    QString toJson() const;
    // Parses JSON text; throws on bad JSON, a non-object, or a bad map.
    static UserSession fromJson(const QString& text);

    bool operator==(const UserSession&) const = default;
};

}  // namespace tavrin
