#include "money.h"

#include <cmath>

#include "js_compat.h"

namespace qv {

namespace {

[[noreturn]] void invalid(std::string_view original) {
  std::string message = "Invalid monetary amount: \"";
  message.append(original);
  message.push_back('"');
  throw MoneyError(message);
}

// Reads an amount in place, skipping "$" and "," wherever they stand; tells
// why when the text is not an amount that the system holds. No allocation: the
// parsers call this for every amount of a file.
MoneyFault readMoney(std::string_view original, Cents& out) noexcept {
  const std::string_view text = jsTrim(original);
  // The common form: an optional sign, digits, an optional point and digits.
  {
    std::size_t pos = 0;
    const std::size_t n = text.size();
    const bool negative = n > 0 && text[0] == '-';
    if (n > 0 && (text[0] == '-' || text[0] == '+')) ++pos;
    Cents dollars = 0;
    const std::size_t intStart = pos;
    while (pos < n && isAsciiDigit(text[pos]) && pos - intStart < 14) dollars = dollars * 10 + (text[pos++] - '0');
    const std::size_t intDigits = pos - intStart;
    Cents cents = 0;
    std::size_t fracDigits = 0;
    if (pos < n && text[pos] == '.') {
      ++pos;
      const std::size_t fracStart = pos;
      while (pos < n && isAsciiDigit(text[pos])) ++pos;
      fracDigits = pos - fracStart;
      if (fracDigits >= 1) cents += (text[fracStart] - '0') * 10;
      if (fracDigits >= 2) cents += text[fracStart + 1] - '0';
      if (fracDigits >= 3 && text[fracStart + 2] >= '5') cents += 1;
    }
    // Anything else (more digits, "$", ",", other text) takes the general path.
    const Cents total = dollars * 100 + cents;
    if (pos == n && intDigits + fracDigits > 0 && total <= kMaxCents) {
      out = total == 0 ? 0 : (negative ? -total : total);
      return MoneyFault::None;
    }
  }
  std::size_t pos = 0;
  const std::size_t n = text.size();
  auto skipIgnored = [&] {
    while (pos < n && (text[pos] == '$' || text[pos] == ',')) ++pos;
  };
  skipIgnored();
  if (pos == n) {
    out = 0;
    return MoneyFault::None;
  }
  bool negative = false;
  if (text[pos] == '+' || text[pos] == '-') {
    negative = text[pos] == '-';
    ++pos;
  }
  // Whole dollars; past what would fit once multiplied by 100 the digits are
  // only read on, so that a well-formed amount is told apart as too large.
  Cents dollars = 0;
  std::size_t intDigits = 0;
  bool tooLarge = false;
  for (skipIgnored(); pos < n && isAsciiDigit(text[pos]); ++pos, skipIgnored()) {
    if (!tooLarge) dollars = dollars * 10 + (text[pos] - '0');
    tooLarge = tooLarge || dollars > kMaxCents / 100;
    ++intDigits;
  }
  std::size_t fracDigits = 0;
  Cents cents = 0;
  if (pos < n && text[pos] == '.') {
    ++pos;
    for (skipIgnored(); pos < n && isAsciiDigit(text[pos]); ++pos, skipIgnored()) {
      const int d = text[pos] - '0';
      if (fracDigits == 0) cents += d * 10;
      else if (fracDigits == 1) cents += d;
      else if (fracDigits == 2 && d >= 5) cents += 1;
      ++fracDigits;
    }
  }
  if (pos != n || (intDigits == 0 && fracDigits == 0)) return MoneyFault::NotAnAmount;
  if (tooLarge || dollars * 100 + cents > kMaxCents) return MoneyFault::OutOfRange;
  const Cents total = dollars * 100 + cents;
  out = total == 0 ? 0 : (negative ? -total : total);
  return MoneyFault::None;
}

}  // namespace

Cents roundToCents(double value) noexcept {
  constexpr double kLimit = static_cast<double>(kMaxCents);
  if (std::isnan(value)) return 0;
  if (value >= kLimit) return kMaxCents;
  if (value <= -kLimit) return -kMaxCents;
  const auto cents = static_cast<Cents>(jsRound(value));
  return cents == 0 ? 0 : cents;
}

Cents parseMoney(std::string_view original) {
  Cents cents = 0;
  if (readMoney(original, cents) != MoneyFault::None) invalid(original);
  return cents;
}

Cents parseMoney(double value) { return parseMoney(jsNumberToString(value)); }

std::optional<Cents> parseMoneyOrNull(std::string_view text) {
  Cents cents = 0;
  if (readMoney(text, cents) != MoneyFault::None) return std::nullopt;
  return cents;
}

MoneyFault moneyFault(std::string_view text) noexcept {
  Cents cents = 0;
  return readMoney(text, cents);
}

namespace {

// Whether every comma of the text stands between groups of digits as en-US
// writes thousands: 1 to 3 digits before the first, exactly 3 after each, and
// none after the decimal point.
bool commasGroupThousands(std::string_view text) noexcept {
  const std::size_t first = text.find(',');
  if (first == std::string_view::npos) return true;
  const std::size_t point = text.find('.');
  if (point != std::string_view::npos && point < first) return false;
  std::size_t lead = 0;
  while (lead < first && isAsciiDigit(text[first - 1 - lead])) ++lead;
  if (lead == 0 || lead > 3) return false;
  for (std::size_t p = first; p != std::string_view::npos && p < text.size(); p = text.find(',', p + 1)) {
    if (point != std::string_view::npos && p > point) return false;
    if (p == 0 || !isAsciiDigit(text[p - 1])) return false;
    for (std::size_t k = 1; k <= 3; ++k)
      if (p + k >= text.size() || !isAsciiDigit(text[p + k])) return false;
    if (p + 4 < text.size() && isAsciiDigit(text[p + 4])) return false;
  }
  return true;
}

}  // namespace

std::optional<Cents> parseCsvMoneyOrNull(std::string_view text) {
  if (!commasGroupThousands(text)) return std::nullopt;
  return parseMoneyOrNull(text);
}

MoneyFault csvMoneyFault(std::string_view text) noexcept {
  const MoneyFault fault = moneyFault(text);
  if (fault == MoneyFault::None && !commasGroupThousands(text)) return MoneyFault::DecimalComma;
  return fault;
}

std::string amountRangeText() { return "\u00B1" + centsToDecimal(kMaxCents); }

std::optional<Cents> parseMoneyOrNull(double value) { return parseMoneyOrNull(jsNumberToString(value)); }

namespace {

std::string groupedDollars(std::uint64_t dollars, bool group) {
  std::string digits = std::to_string(dollars);
  if (!group) return digits;
  std::string out;
  const std::size_t n = digits.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

std::string magnitudeText(Cents cents, bool group) {
  const std::uint64_t magnitude = cents < 0 ? 0ULL - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
  const std::uint64_t rest = magnitude % 100;
  std::string out = groupedDollars(magnitude / 100, group);
  out.push_back('.');
  out.push_back(static_cast<char>('0' + rest / 10));
  out.push_back(static_cast<char>('0' + rest % 10));
  return out;
}

}  // namespace

std::string formatCents(Cents cents, FormatCentsOptions options) {
  std::string out;
  if (cents < 0) out.push_back('-');
  else if (options.sign && cents > 0) out.push_back('+');
  if (options.symbol) out.push_back('$');
  out += magnitudeText(cents, true);
  return out;
}

std::string centsToDecimal(Cents cents) {
  return (cents < 0 ? "-" : "") + magnitudeText(cents, false);
}

std::string bareAmountText(std::string_view cell) {
  std::string text;
  for (std::size_t pos = 0; pos < cell.size();) {
    const std::size_t start = pos;
    const char32_t cp = decodeUtf8(cell, pos);
    if (cp == U'$' || isJsWhitespace(cp)) continue;
    text.append(cell.substr(start, pos - start));
  }
  return text;
}

}  // namespace qv
