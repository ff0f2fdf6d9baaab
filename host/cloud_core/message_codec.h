// The text form of the messages on the cloud-service core's channel: a first line (the method, or "ok" /
// "error" in a reply), then one "key=value" line per field. "\" , a line break and "=" are escaped.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tavrin::cloudcore {

struct Message {
    std::string head;
    std::vector<std::pair<std::string, std::string>> fields;

    bool has(const std::string& key) const;
    std::string get(const std::string& key) const;  // "" when absent
    void add(const std::string& key, const std::string& value) { fields.emplace_back(key, value); }
};

std::string encode(const Message& message);
// False when a line is not "key=value" or an escape is unknown.
bool decode(const std::string& text, Message& message);

}  // namespace tavrin::cloudcore
