#pragma once
// Type checks shared by the records built from backend rows. A wrong type throws std::invalid_argument.
#include "core/json.h"

#include <QString>
#include <optional>
#include <stdexcept>
#include <string>

namespace tavrin::rowrules {

inline const Json* find(const Json& row, const char* key) {
    auto it = row.find(key);
    return it == row.end() ? nullptr : &*it;
}

// A required text.
inline QString requireText(const Json& row, const char* key) {
    const Json* v = find(row, key);
    if (!v || !v->is_string()) throw std::invalid_argument(std::string("\"") + key + "\" must be a text");
    return QString::fromStdString(v->get<std::string>());
}

// A text, or nothing when null or missing.
inline std::optional<QString> optionalText(const Json& row, const char* key) {
    const Json* v = find(row, key);
    if (!v || v->is_null()) return std::nullopt;
    if (!v->is_string()) throw std::invalid_argument(std::string("\"") + key + "\" must be a text or null");
    return QString::fromStdString(v->get<std::string>());
}

// A flag, or nothing when null or missing.
inline std::optional<bool> optionalFlag(const Json& row, const char* key) {
    const Json* v = find(row, key);
    if (!v || v->is_null()) return std::nullopt;
    if (!v->is_boolean()) throw std::invalid_argument(std::string("\"") + key + "\" must be a flag or null");
    return v->get<bool>();
}

}  // namespace tavrin::rowrules
