#include "dates.h"

#include <cstdio>

#include "js_compat.h"

namespace qv {

bool isCalendarDate(int year, int month, int day) noexcept {
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int limit = (month == 2 && leap) ? 29 : kDays[month - 1];
  return day <= limit;
}

namespace {

bool allDigits(std::string_view s) noexcept {
  for (char c : s)
    if (!isAsciiDigit(c)) return false;
  return !s.empty();
}

int number(std::string_view s) noexcept {
  int n = 0;
  for (char c : s) n = n * 10 + (c - '0');
  return n;
}

void writeDigits(char* out, int value, int width) noexcept {
  for (int i = width - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

int twoDigits(const char* p) noexcept { return (p[0] - '0') * 10 + (p[1] - '0'); }

// YYYY-MM-DD from the century and the six digits YYMMDD, when that day exists.
IsoDate isoDate(const char* century, const char* yymmdd) noexcept {
  const int y = twoDigits(century) * 100 + twoDigits(yymmdd);
  if (!isCalendarDate(y, twoDigits(yymmdd + 2), twoDigits(yymmdd + 4))) return {};
  const char text[10] = {century[0], century[1], yymmdd[0], yymmdd[1], '-', yymmdd[2], yymmdd[3], '-', yymmdd[4], yymmdd[5]};
  return IsoDate(std::string_view(text, sizeof text));
}

IsoDate fromEightDigits(std::string_view s) noexcept { return isoDate(s.data(), s.data() + 2); }

}  // namespace

IsoDate x12Date(std::string_view raw) noexcept {
  const std::string_view s = jsTrim(raw);
  if (s.size() == 8 && allDigits(s)) return fromEightDigits(s);
  if (s.size() == 6 && allDigits(s)) return isoDate(twoDigits(s.data()) > 70 ? "19" : "20", s.data());
  if (s.size() == 17 && s[8] == '-' && allDigits(s.substr(0, 8)) && allDigits(s.substr(9, 8)))
    return fromEightDigits(s.substr(0, 8));
  return {};
}

std::string normalizeX12Date(std::string_view raw) { return std::string(x12Date(raw).text()); }

std::int64_t daysFromCivil(int year, int month, int day) noexcept {
  const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2 ? 1 : 0);
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t mp = (month + 9) % 12;
  const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

CivilDate civilFromDays(std::int64_t z) noexcept {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
  return {y, m, d};
}

std::string formatIsoDate(const CivilDate& date) {
  if (date.year < 0 || date.year > 9999) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", date.year, date.month, date.day);
    return buf;
  }
  char text[10];
  writeDigits(text, date.year, 4);
  text[4] = '-';
  writeDigits(text + 5, date.month, 2);
  text[7] = '-';
  writeDigits(text + 8, date.day, 2);
  return std::string(text, sizeof text);
}

bool parseIsoDate(std::string_view s, CivilDate& out) noexcept {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  if (!allDigits(s.substr(0, 4)) || !allDigits(s.substr(5, 2)) || !allDigits(s.substr(8, 2))) return false;
  const int y = number(s.substr(0, 4)), m = number(s.substr(5, 2)), d = number(s.substr(8, 2));
  if (!isCalendarDate(y, m, d)) return false;
  out = {y, m, d};
  return true;
}


namespace {

std::string pad2(std::string_view digits) { return digits.size() < 2 ? "0" + std::string(digits) : std::string(digits); }

// Reads a run of min..max ASCII digits at pos (greedy); its length, or 0.
std::size_t digitRun(std::string_view s, std::size_t pos, std::size_t min, std::size_t max) {
  std::size_t n = 0;
  while (pos + n < s.size() && n < max && s[pos + n] >= '0' && s[pos + n] <= '9') ++n;
  return n >= min ? n : 0;
}

}  // namespace

std::string normalizeCsvDate(std::string_view input) {
  const std::string_view s = jsTrim(input);
  // YYYY-M-D, anything may follow.
  if (digitRun(s, 0, 4, 4) == 4 && s.size() > 4 && s[4] == '-') {
    const std::size_t m = digitRun(s, 5, 1, 2);
    if (m && 5 + m < s.size() && s[5 + m] == '-') {
      const std::size_t d = digitRun(s, 6 + m, 1, 2);
      if (d) return std::string(s.substr(0, 4)) + "-" + pad2(s.substr(5, m)) + "-" + pad2(s.substr(6 + m, d));
    }
  }
  // M/D/YY to M/D/YYYY, anything may follow.
  if (const std::size_t m = digitRun(s, 0, 1, 2); m && m < s.size() && s[m] == '/') {
    const std::size_t d = digitRun(s, m + 1, 1, 2);
    if (d && m + 1 + d < s.size() && s[m + 1 + d] == '/') {
      const std::size_t yStart = m + 2 + d;
      const std::size_t y = digitRun(s, yStart, 2, 4);
      if (y) {
        const std::string_view year = s.substr(yStart, y);
        return (y == 2 ? "20" + std::string(year) : std::string(year)) + "-" + pad2(s.substr(0, m)) + "-" +
               pad2(s.substr(m + 1, d));
      }
    }
  }
  if (s.size() == 8 && digitRun(s, 0, 8, 8) == 8)
    return std::string(s.substr(0, 4)) + "-" + std::string(s.substr(4, 2)) + "-" + std::string(s.substr(6, 2));
  return {};
}

}  // namespace qv
