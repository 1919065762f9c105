// Money as signed integer cents: reading amounts from text and showing them.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qv {

using Cents = std::int64_t;

// The largest magnitude in cents that the front end can hold exactly as a
// JavaScript number; anything larger is refused as an amount.
inline constexpr Cents kMaxCents = 9007199254740991LL;

// Raised for text that is not an amount. Carries the message only.
class MoneyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A computed amount (a ratio times a charge, a mean, a price) rounded as
// Math.round does and held within the amounts the system can represent:
// beyond ±kMaxCents it is clamped there, and NaN is 0.
Cents roundToCents(double value) noexcept;

// Reads an amount: "$" and "," are ignored, a third decimal of 5 or more moves
// the last cent away from zero, an empty text is 0.
Cents parseMoney(std::string_view text);
// A number is read through its JavaScript text form (12.5 reads as "12.5").
Cents parseMoney(double value);
std::optional<Cents> parseMoneyOrNull(std::string_view text);
std::optional<Cents> parseMoneyOrNull(double value);

// Why a text is no amount of the system: not written as an amount at all, or
// written as one beyond ±kMaxCents (the readers above refuse both alike).
enum class MoneyFault { None, NotAnAmount, OutOfRange, DecimalComma };
MoneyFault moneyFault(std::string_view text) noexcept;

// An amount as a delimited file (a practice, fee or bank CSV) writes it: read
// as parseMoneyOrNull does, except that a comma must separate groups of three
// digits of the whole dollars (1,234.56 and 1,234). A decimal comma (12,50) or
// any other comma makes it no amount, since removing it would give a figure 100
// times too large.
std::optional<Cents> parseCsvMoneyOrNull(std::string_view text);
// Why parseCsvMoneyOrNull gives no amount: DecimalComma for a misplaced comma.
MoneyFault csvMoneyFault(std::string_view text) noexcept;

// An amount cell as a statement or an export writes it, "$" and white space
// (JavaScript's, no-break spaces included) left out: " $1,234.56 " gives "1,234.56".
std::string bareAmountText(std::string_view cell);

// The amounts the system handles, for messages: "±90071992547409.91".
std::string amountRangeText();

struct FormatCentsOptions {
  bool symbol = true;  // prefix "$"
  bool sign = false;   // prefix "+" on positive amounts
};

// en-US display text such as $1,234.56 or -$0.05.
std::string formatCents(Cents cents, FormatCentsOptions options = {});

// Plain decimal dollars with two decimals, no grouping, no symbol: 1250 -> "12.50".
std::string centsToDecimal(Cents cents);

}  // namespace qv
