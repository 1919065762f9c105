// Text for XML parts (the spreadsheet and word-processing packages): character
// data and attribute values escaped, and every character XML 1.0 does not allow
// left out.
#pragma once

#include <string>
#include <string_view>

namespace qv {

// "&" "<" ">" and the double quote as entities; the control characters other
// than TAB, LF and CR, the surrogates' code units, U+FFFE and U+FFFF deleted (a
// part holding one of them does not open); a byte that is not UTF-8 becomes
// U+FFFD. Everything else, the apostrophe and non-ASCII text included, stays.
std::string xmlEscape(std::string_view text);

// Appends the escaped text to `out` (the writers' hot path).
void appendXmlEscaped(std::string& out, std::string_view text);

}  // namespace qv
