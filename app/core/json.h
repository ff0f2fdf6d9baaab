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

// The deepest nesting of arrays and objects accepted from outside (a reply, a stored text). Copying, comparing
// and writing a value recurse once a level, so a few hundred kilobytes of "[" would overflow the stack.
constexpr int kMaxJsonDepth = 512;

// Reads JSON text that comes from outside. Gives a discarded value (is_discarded()) when the text is not JSON
// or nests deeper than kMaxJsonDepth. Never throws.
inline Json parseUntrustedJson(const char* begin, const char* end) {
    bool tooDeep = false;
    Json parsed = Json::parse(
        begin, end,
        [&tooDeep](int depth, Json::parse_event_t event, Json&) {
            if ((event == Json::parse_event_t::array_start || event == Json::parse_event_t::object_start) &&
                depth >= kMaxJsonDepth) {
                tooDeep = true;
                return false;  // skipped without being built
            }
            return !tooDeep;
        },
        false);
    if (tooDeep) return Json(Json::value_t::discarded);
    return parsed;
}
inline Json parseUntrustedJson(const std::string& text) { return parseUntrustedJson(text.data(), text.data() + text.size()); }

}  // namespace tavrin
