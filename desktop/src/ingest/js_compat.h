// Helpers that reproduce the few JavaScript behaviours the product's rules rely on
// (trimming, upper-casing, Math.round, number-to-text, stable sorting, UTF-16
// character counting). Every other file calls these instead of re-implementing them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// True for every code point that JavaScript's String.prototype.trim removes:
// the ASCII white space and line terminators, NBSP, U+FEFF and the Unicode
// space separators.
bool isJsWhitespace(char32_t cp) noexcept;

// Decodes one UTF-8 code point starting at `pos`; returns it and advances `pos`.
// Invalid bytes decode as U+FFFD and advance by one byte.
char32_t decodeUtf8(std::string_view text, std::size_t& pos) noexcept;

// Appends the UTF-8 form of `cp` to `out`.
void appendUtf8(std::string& out, char32_t cp);

// String.prototype.trim over UTF-8 text.
std::string_view jsTrimStart(std::string_view text) noexcept;
std::string_view jsTrimEnd(std::string_view text) noexcept;
inline std::string_view jsTrim(std::string_view text) noexcept {
  // Most texts start and end with a printable ASCII character: nothing to trim.
  if (text.empty()) return text;
  const auto first = static_cast<unsigned char>(text.front());
  const auto last = static_cast<unsigned char>(text.back());
  if (first > 0x20 && first < 0x80 && last > 0x20 && last < 0x80) return text;
  return jsTrimEnd(jsTrimStart(text));
}

// String.prototype.toUpperCase / toLowerCase for ASCII and Latin-1 letters (the
// only letters X12 and the product's texts use); other code points pass through.
std::string jsToUpper(std::string_view text);
std::string jsToLower(std::string_view text);

// The form under which a case-insensitive regular expression (flag "i") compares
// characters: each one upper-cased where that gives a single character (so "ß"
// stays itself). Two texts match case-insensitively when these forms match.
std::string jsIgnoreCaseFold(std::string_view text);

// Math.round: rounds half up (towards +infinity). Never returns negative zero.
double jsRound(double value) noexcept;

// The largest integer a JavaScript number holds exactly (Number.MAX_SAFE_INTEGER).
inline constexpr std::int64_t kMaxSafeInteger = 9007199254740991LL;

// The value as an integer when it is one that a JavaScript number holds exactly
// (Number.isSafeInteger), else nothing. The range is checked before any
// conversion, so infinities, NaN and huge values never reach an integer cast.
std::optional<std::int64_t> safeInteger(double value) noexcept;

// Number.prototype.toString() for a double: shortest round-trip digits, with
// JavaScript's choice between plain and exponential notation.
std::string jsNumberToString(double value);

// Number.prototype.toFixed(digits) for digits 0 to 20: the exact value rounded to
// that many decimals, a tie going away from zero; 1e21 and above as toString.
std::string jsToFixed(double value, int digits);

// Number(text): the text read as a JavaScript number (white space trimmed, the
// empty text is 0, decimal with exponent, Infinity, 0x/0o/0b integers); NaN
// when it is none of these.
double jsToNumber(std::string_view text);

// Length of UTF-8 text in UTF-16 code units, as JavaScript's `length` counts it.
std::size_t utf16Length(std::string_view text) noexcept;

// Byte offset reached after advancing `units` UTF-16 code units from the start
// of `text` (clamped to the text's end). Used where a rule counts characters.
std::size_t utf16Advance(std::string_view text, std::size_t units) noexcept;

// JSON text that JSON.stringify wrote from strings holding a lone surrogate
// (a JavaScript string need not be well-formed UTF-16) escapes it as "\ud800",
// which a strict JSON reader refuses. This gives the text with each such escape
// (a high surrogate not followed by a low one, or a low one alone) written as
// "\ufffd", the replacement character, as String.prototype.toWellFormed
// would; nothing when the text holds none.
std::optional<std::string> jsonWithWellFormedEscapes(std::string_view json);

// The order of Array.prototype.sort without a compare function (and of `<` on
// strings): by UTF-16 code units, which for UTF-8 text is code point order
// except that a character beyond U+FFFF sorts before U+E000 to U+FFFF.
bool jsLessUtf16(std::string_view a, std::string_view b) noexcept;

// Array.prototype.sort is stable; so is this. A short range is sorted by
// insertion (also stable), which spares the temporary buffer std::stable_sort
// allocates on every call.
template <class It, class Less>
void jsStableSort(It first, It last, Less less) {
  if (last - first > 16) {
    std::stable_sort(first, last, less);
    return;
  }
  if (last - first < 2) return;
  for (It next = first + 1; next != last; ++next) {
    auto value = std::move(*next);
    It to = next;
    for (; to != first && less(value, *(to - 1)); --to) *to = std::move(*(to - 1));
    *to = std::move(value);
  }
}

// ASCII helpers for the hot paths of the parsers.
inline bool isAsciiDigit(char c) noexcept { return c >= '0' && c <= '9'; }
inline bool isAsciiUpperOrDigit(char c) noexcept {
  return (c >= 'A' && c <= 'Z') || isAsciiDigit(c);
}
inline char asciiUpper(char c) noexcept { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

}  // namespace qv
