// Date arithmetic and patient keys shared by the analysis, the trends view, the
// bank matching and the sample data. All day counts are taken in UTC.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qv {

// The current date in UTC as YYYY-MM-DD.
std::string todayIso();

// Whole days from date `a` to date `b` (both at UTC midnight); negative when b
// lies before a. Year, month and day are read from characters 1-4, 6-7 and 9-10;
// months and days outside their range carry over as a calendar would.
std::int64_t daysBetween(std::string_view a, std::string_view b) noexcept;

// The date `n` days after `date` (n may be negative).
std::string addDays(std::string_view date, std::int64_t n);

// Trimmed last name in upper case, "|", first letter of the trimmed first name in
// upper case: ("Doe", "jane") gives "DOE|J"; no first name gives "DOE|".
std::string makePatientKey(std::string_view last, std::string_view first);

// The text trimmed and in upper case, as codes and keys are compared; texts that
// already are (most codes read from X12) are copied without the conversion.
std::string trimmedUpper(std::string_view text);

// True when trimmedUpper would return the text unchanged.
bool isTrimmedUpper(std::string_view text) noexcept;

// Hash of texts for maps keyed by std::string that are also searched with a
// string_view (with std::equal_to<>), so a look-up allocates nothing.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>()(text); }
};

// True for a text of the form YYYY-MM-DD that names a calendar date.
bool isIsoDate(std::string_view text) noexcept;

}  // namespace qv
