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

// Builds the value as the library's own parse does, and stops the parse at the first array or object that
// nests deeper than kMaxJsonDepth: the depth is checked while parsing, with no pass of its own over the text.
class DepthLimitedDomBuilder {
public:
    explicit DepthLimitedDomBuilder(Json& result) : m_dom(result, false) {}

    bool null() { return m_dom.null(); }
    bool boolean(bool v) { return m_dom.boolean(v); }
    bool number_integer(Json::number_integer_t v) { return m_dom.number_integer(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return m_dom.number_unsigned(v); }
    bool number_float(Json::number_float_t v, const Json::string_t& s) { return m_dom.number_float(v, s); }
    bool string(Json::string_t& v) { return m_dom.string(v); }
    bool binary(Json::binary_t& v) { return m_dom.binary(v); }
    bool key(Json::string_t& v) { return m_dom.key(v); }
    bool start_object(std::size_t n) { return deeper() && m_dom.start_object(n); }
    bool start_array(std::size_t n) { return deeper() && m_dom.start_array(n); }
    bool end_object() { --m_depth; return m_dom.end_object(); }
    bool end_array() { --m_depth; return m_dom.end_array(); }
    template <class Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& e) {
        return m_dom.parse_error(position, token, e);
    }
    bool failed() const { return m_tooDeep || m_dom.is_errored(); }

private:
    bool deeper() {
        if (++m_depth <= kMaxJsonDepth) return true;
        m_tooDeep = true;
        return false;
    }
    nlohmann::detail::json_sax_dom_parser<Json> m_dom;
    int m_depth = 0;
    bool m_tooDeep = false;
};

// Reads JSON text that comes from outside. Gives a discarded value (is_discarded()) when the text is not JSON
// or nests deeper than kMaxJsonDepth. Never throws.
inline Json parseUntrustedJson(const char* begin, const char* end) {
    Json result;
    DepthLimitedDomBuilder builder(result);
    bool whole = false;
    try {
        whole = Json::sax_parse(begin, end, &builder);
    } catch (const std::exception&) {
        whole = false;  // the library reports its errors to the builder; nothing else is expected to throw
    }
    if (!whole || builder.failed()) return Json(Json::value_t::discarded);
    return result;
}
inline Json parseUntrustedJson(const std::string& text) { return parseUntrustedJson(text.data(), text.data() + text.size()); }

}  // namespace tavrin
