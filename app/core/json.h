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
// Whether no array or object of the text nests deeper than `maxDepth` (brackets inside strings do not count).
// One pass over the bytes, without building anything.
inline bool jsonNestingWithin(const char* begin, const char* end, int maxDepth) {
    int depth = 0;
    bool inString = false;
    for (const char* p = begin; p < end; ++p) {
        const char c = *p;
        if (inString) {
            if (c == '\\') ++p;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

inline Json parseUntrustedJson(const char* begin, const char* end) {
    // The depth is checked first, so the parse itself runs without a callback (several times faster on
    // large copies).
    if (!jsonNestingWithin(begin, end, kMaxJsonDepth)) return Json(Json::value_t::discarded);
    return Json::parse(begin, end, nullptr, false);
}
inline Json parseUntrustedJson(const std::string& text) { return parseUntrustedJson(text.data(), text.data() + text.size()); }

}  // namespace tavrin
