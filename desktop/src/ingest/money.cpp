#include "money.h"

#include "js_compat.h"

namespace qv {

namespace {

[[noreturn]] void invalid(std::string_view original) {
  std::string message = "Invalid monetary amount: \"";
  message.append(original);
  message.push_back('"');
  throw MoneyError(message);
}

}  // namespace

Cents parseMoney(std::string_view original) {
  const std::string_view trimmed = jsTrim(original);
  std::string text;
  text.reserve(trimmed.size());
  for (char c : trimmed)
    if (c != '$' && c != ',') text.push_back(c);
  if (text.empty()) return 0;

  std::size_t pos = 0;
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    ++pos;
  }
  const std::size_t intStart = pos;
  while (pos < text.size() && isAsciiDigit(text[pos])) ++pos;
  const std::size_t intEnd = pos;
  std::size_t fracStart = pos, fracEnd = pos;
  if (pos < text.size() && text[pos] == '.') {
    fracStart = ++pos;
    while (pos < text.size() && isAsciiDigit(text[pos])) ++pos;
    fracEnd = pos;
  }
  if (pos != text.size() || (intEnd == intStart && fracEnd == fracStart)) invalid(original);

  // Whole dollars, refusing anything that would not fit once multiplied by 100.
  Cents dollars = 0;
  for (std::size_t i = intStart; i < intEnd; ++i) {
    dollars = dollars * 10 + (text[i] - '0');
    if (dollars > kMaxCents / 100) invalid(original);
  }
  const std::size_t fracLen = fracEnd - fracStart;
  Cents cents = 0;
  if (fracLen >= 1) cents += (text[fracStart] - '0') * 10;
  if (fracLen >= 2) cents += text[fracStart + 1] - '0';
  if (fracLen >= 3 && text[fracStart + 2] >= '5') cents += 1;

  Cents total = dollars * 100 + cents;
  if (total > kMaxCents) invalid(original);
  if (total == 0) return 0;
  return negative ? -total : total;
}

Cents parseMoney(double value) { return parseMoney(jsNumberToString(value)); }

std::optional<Cents> parseMoneyOrNull(std::string_view text) {
  try {
    return parseMoney(text);
  } catch (const MoneyError&) {
    return std::nullopt;
  }
}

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

}  // namespace qv
