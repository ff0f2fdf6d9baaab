#pragma once
// One JSON type for backend rows and stored JSON: keeps key order and keeps integers apart from reals.
#include <nlohmann/json.hpp>
#include <QString>

namespace tavrin {

using Json = nlohmann::ordered_json;

inline QString toQString(const std::string& s) { return QString::fromStdString(s); }
inline std::string toStd(const QString& s) { return s.toStdString(); }

// Compact JSON text (no blanks between tokens), UTF-8.
inline QString dumpCompact(const Json& j) {
    return QString::fromStdString(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace tavrin
