#pragma once
// The one place for amounts of money. Once read, an amount is a whole number of cents (Cents); every balance,
// every display and every amount sent is worked out from cents, so no amount is ever off by a fraction of a
// cent, and nothing depends on the device's locale (Qt sets the C locale from the environment at start,
// which would make strtod/printf read and write a decimal comma): texts are read with std::from_chars and
// written with std::to_chars.
//
// Readers give nothing for what does not read: a text that is not wholly a number, a value that is not
// finite, or an amount beyond ±maxCents. A real number of more than two decimals is rounded to the cent,
// half away from zero (0.125 is 13 cents, -0.125 is -13).
#include "core/json.h"

#include <QString>
#include <optional>
#include <string_view>

namespace tavrin::money {

using Cents = long long;

// The largest amount, in cents, that a reader accepts: every amount up to it is exact as a real (2^53 - 1).
inline constexpr Cents maxCents = 9'007'199'254'740'991LL;

// A decimal text: an optional "-", digits, an optional "." and digits (at least one digit in all; "5." and
// ".5" read). Nothing else: no blanks, no "+", no exponent, no grouping. Rounded to the cent.
std::optional<Cents> readDecimal(std::string_view text);
// A real number, rounded to the cent through its shortest decimal text (12.345 is 1235 cents, as written).
std::optional<Cents> fromReal(double value);

// The lenient reading of backend values (the fee list, the payment sheet): null gives nothing; a number
// is read as it is; any other value is taken as text (rows::asText), every character other than the digits,
// ".", "," and "-" is removed, each "," becomes ".", and the whole rest must read as a decimal.
// So "1 200,50" is 1200.50 and "1,200.50" gives nothing.
std::optional<Cents> readLenient(const Json& value);

// An amount typed by the user: trimmed, each "," read as ".", then a decimal of at most two decimals
// (a fraction of a cent is refused: "10.555" gives nothing). An optional leading "-" reads.
std::optional<Cents> readTyped(const QString& text);

// "$1,200.00": "$" first, thousands grouped with ",", two decimals; a negative amount "-$50.00".
QString dollars(Cents cents);
// "1200.00$": two decimals, no grouping, the symbol after; "-50.00$".
QString suffixed(Cents cents);
// "1200$": whole units (rounded half away from zero), the symbol after; "-50$".
QString wholeSuffixed(Cents cents);
// "1200.00": the amount with exactly two decimals, no grouping, no symbol (an amount field's text).
QString plainText(Cents cents);

// The amount as a JSON number: cents / 100 as a real, written in its shortest form (12.5, 10.55).
Json toJson(Cents cents);

// A number of a reply in plain text as the reply wrote it: an integer as its digits (150), a real in its
// shortest decimal form keeping ".0" when whole (50.5, 100.0), never an exponent, never rounded to six digits.
// Anything else is its text form (rows::asText).
QString numberText(const Json& value);

}  // namespace tavrin::money
