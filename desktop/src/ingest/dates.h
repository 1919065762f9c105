// Calendar dates as ISO YYYY-MM-DD texts, read from X12 date elements.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

struct CivilDate {
  int year = 0;
  int month = 0;
  int day = 0;
};

// True when the day exists in the proleptic Gregorian calendar.
bool isCalendarDate(int year, int month, int day) noexcept;

// CCYYMMDD, YYMMDD (71-99 -> 19YY, 00-70 -> 20YY) or an RD8 range (its first
// date) to YYYY-MM-DD; anything else gives the empty text.
std::string normalizeX12Date(std::string_view text);

// Days since 1970-01-01 for a civil date, and back (UTC, no time zone).
std::int64_t daysFromCivil(int year, int month, int day) noexcept;
CivilDate civilFromDays(std::int64_t days) noexcept;

// YYYY-MM-DD text of a civil date (years 0..9999 shown with four digits).
std::string formatIsoDate(const CivilDate& date);

// Reads a YYYY-MM-DD text that names a calendar date; false otherwise.
bool parseIsoDate(std::string_view text, CivilDate& out) noexcept;

}  // namespace qv
