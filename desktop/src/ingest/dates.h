// Calendar dates as ISO YYYY-MM-DD texts, read from X12 date elements.
#pragma once

#include <cstdint>
#include <cstring>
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

// A delimited file's date: YYYY-M-D..., M/D/YY[YY]... or YYYYMMDD to
// YYYY-MM-DD (not checked as a calendar day); the empty text otherwise.
std::string normalizeCsvDate(std::string_view text);

// Days since 1970-01-01 for a civil date, and back (UTC, no time zone).
std::int64_t daysFromCivil(int year, int month, int day) noexcept;
CivilDate civilFromDays(std::int64_t days) noexcept;

// YYYY-MM-DD text of a civil date (years 0..9999 shown with four digits).
std::string formatIsoDate(const CivilDate& date);

// Reads a YYYY-MM-DD text that names a calendar date; false otherwise.
bool parseIsoDate(std::string_view text, CivilDate& out) noexcept;

// An ISO date text (YYYY-MM-DD) held inline in ten bytes, or the empty text.
// Records keep their dates this way: no allocation, and it reads as the text.
class IsoDate {
 public:
  IsoDate() = default;
  // Takes a YYYY-MM-DD text; any other text gives the empty date.
  explicit IsoDate(std::string_view iso) noexcept {
    if (iso.size() == sizeof text_) std::memcpy(text_, iso.data(), sizeof text_);
  }
  std::string_view text() const noexcept { return text_[0] ? std::string_view(text_, sizeof text_) : std::string_view(); }
  bool empty() const noexcept { return text_[0] == 0; }
  bool operator==(const IsoDate& other) const noexcept { return text() == other.text(); }

 private:
  char text_[10] = {};
};

// normalizeX12Date as an inline date.
IsoDate x12Date(std::string_view text) noexcept;

}  // namespace qv
