#pragma once
// The one lenient reader of backend rows for screens. A screen names, for each value it shows, the keys
// that may hold it, first choice first: the first key whose value is present and not null wins; when none
// has one, the screen's default is used. Texts read as themselves, numbers as their decimal text (an id 12
// is "12", 2.5 is "2.5"), flags as "true"/"false", lists and objects as their compact JSON text.
//
// The strict readers of stored records and of the sign-in reply are not this one: there a value of another
// type fails the whole conversion.
#include "core/json.h"

#include <QString>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace tavrin::rows {

// The value of the first key present and not null, or nothing. `row` that is not an object has none.
const Json* firstPresent(const Json& row, std::initializer_list<std::string_view> keys);

// A JSON value as a screen shows it (see above). Null gives the empty text.
QString asText(const Json& value);

// The text of the first key present and not null, else `fallback`.
QString text(const Json& row, std::initializer_list<std::string_view> keys, const QString& fallback = {});
// The same, with nothing when no key has a value.
std::optional<QString> optText(const Json& row, std::initializer_list<std::string_view> keys);

// The value of the first key present and not null as an integer: a number (a real only when it is whole),
// or a text holding a whole number. Anything else, or none: nothing.
std::optional<long long> optInteger(const Json& row, std::initializer_list<std::string_view> keys);

// The value of the first key present and not null as a flag: true/false, a number (non-zero is true) or the
// texts "true"/"false" (case ignored). Anything else, or none: `fallback`.
bool flag(const Json& row, std::initializer_list<std::string_view> keys, bool fallback = false);

}  // namespace tavrin::rows
