/*
 * Turns a Message into lines of text and back. Because escape() leaves no raw line break or "=" in
 * the head, keys and values, decode() can split on those two characters first and unescape each
 * piece afterwards; the other order would mistake data for separators.
 */
#include "message_codec.h"

namespace tavrin::cloudcore {

namespace {

std::string escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '=') out += "\\e";
        else out += c;
    }
    return out;
}

bool unescape(const std::string& text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // A backslash at the very end has nothing to escape, so the text is refused.
        if (++i == text.size()) return false;
        switch (text[i]) {
        case '\\': out += '\\'; break;
        case 'n': out += '\n'; break;
        case 'e': out += '='; break;
        default: return false;
        }
    }
    return true;
}

}  // namespace

bool Message::has(const std::string& key) const {
    for (const auto& f : fields)
        if (f.first == key) return true;
    return false;
}

// With duplicate keys the first field wins; has() tells an absent key from an empty value.
std::string Message::get(const std::string& key) const {
    for (const auto& f : fields)
        if (f.first == key) return f.second;
    return {};
}

std::string encode(const Message& message) {
    std::string out = escape(message.head) + "\n";
    for (const auto& f : message.fields) out += escape(f.first) + "=" + escape(f.second) + "\n";
    return out;
}

bool decode(const std::string& text, Message& message) {
    message = Message{};
    size_t pos = 0;
    bool first = true;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (first) {
            if (!unescape(line, message.head)) return false;
            first = false;
            continue;
        }
        if (line.empty()) continue;
        // Splits at the first "=": the line "a\eb=c" gives key "a=b" and value "c", while a
        // further raw "=" stays in the value.
        const size_t eq = line.find('=');
        if (eq == std::string::npos) return false;
        std::string key, value;
        if (!unescape(line.substr(0, eq), key) || !unescape(line.substr(eq + 1), value)) return false;
        message.fields.emplace_back(std::move(key), std::move(value));
    }
    // Empty text has no head line and fails. After any failure, message may be partly filled.
    return !first;
}

}  // namespace tavrin::cloudcore
