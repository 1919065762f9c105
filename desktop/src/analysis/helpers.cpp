#include "helpers.h"

#include <chrono>

#include "../ingest/dates.h"
#include "../ingest/js_compat.h"

namespace qv {

namespace {

// Digits of a fixed-width field; any other character reads as 0 so that a
// malformed date gives a wrong but finite day count instead of a failure.
int field(std::string_view text, std::size_t from, std::size_t length) noexcept {
  int n = 0;
  for (std::size_t i = from; i < from + length; ++i) {
    const char c = i < text.size() ? text[i] : '0';
    n = n * 10 + (isAsciiDigit(c) ? c - '0' : 0);
  }
  return n;
}

// Day number of an ISO date, with months beyond 12 carrying into the year and
// days beyond the month's end carrying into the next month.
std::int64_t dayNumber(std::string_view date) noexcept {
  const std::int64_t year = field(date, 0, 4);
  const std::int64_t monthIndex = field(date, 5, 2) - 1;  // 0-based, may be -1
  const std::int64_t carry = monthIndex >= 0 ? monthIndex / 12 : -1;
  const int month = static_cast<int>(monthIndex - carry * 12) + 1;
  return daysFromCivil(static_cast<int>(year + carry), month, 1) + field(date, 8, 2) - 1;
}

}  // namespace

std::string todayIso() {
  const auto now = std::chrono::system_clock::now();
  const auto days = std::chrono::floor<std::chrono::days>(now).time_since_epoch().count();
  return formatIsoDate(civilFromDays(days));
}

std::int64_t daysBetween(std::string_view a, std::string_view b) noexcept {
  return dayNumber(b) - dayNumber(a);
}

std::string addDays(std::string_view date, std::int64_t n) {
  return formatIsoDate(civilFromDays(dayNumber(date) + n));
}

std::string makePatientKey(std::string_view last, std::string_view first) {
  // Names in X12 are mostly upper-case ASCII already: copied as they are.
  const std::string_view l = jsTrim(last);
  std::string key = isTrimmedUpper(l) ? std::string(l) : jsToUpper(l);
  key += '|';
  const std::string_view f = jsTrim(first);
  if (!f.empty() && static_cast<unsigned char>(f.front()) < 0x80) key += asciiUpper(f.front());
  else key += jsToUpper(f.substr(0, utf16Advance(f, 1)));
  return key;
}

bool isTrimmedUpper(std::string_view text) noexcept {
  if (text.empty()) return true;
  const auto edge = [](char c) { return isJsWhitespace(static_cast<unsigned char>(c)); };
  if (edge(text.front()) || edge(text.back())) return false;
  for (const char c : text)
    if ((c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

std::string trimmedUpper(std::string_view text) {
  return isTrimmedUpper(text) ? std::string(text) : jsToUpper(jsTrim(text));
}

bool isIsoDate(std::string_view text) noexcept {
  CivilDate date;
  return parseIsoDate(text, date);
}

}  // namespace qv
