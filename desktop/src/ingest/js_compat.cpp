#include "js_compat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace qv {

bool isJsWhitespace(char32_t cp) noexcept {
  switch (cp) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F:
    case 0x205F: case 0x3000: case 0xFEFF:
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

char32_t decodeUtf8(std::string_view s, std::size_t& pos) noexcept {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) { ++pos; return b0; }
  int extra = 0;
  char32_t cp = 0;
  if ((b0 & 0xE0) == 0xC0) { extra = 1; cp = b0 & 0x1F; }
  else if ((b0 & 0xF0) == 0xE0) { extra = 2; cp = b0 & 0x0F; }
  else if ((b0 & 0xF8) == 0xF0) { extra = 3; cp = b0 & 0x07; }
  else { ++pos; return 0xFFFD; }
  if (pos + extra >= s.size()) { ++pos; return 0xFFFD; }
  for (int i = 1; i <= extra; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b & 0xC0) != 0x80) { ++pos; return 0xFFFD; }
    cp = (cp << 6) | (b & 0x3F);
  }
  pos += extra + 1;
  return cp;
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

namespace {

// Length of the white-space code point that ends at `end` (exclusive), or 0.
std::size_t trailingWhitespaceLength(std::string_view s, std::size_t end) noexcept {
  const auto last = static_cast<unsigned char>(s[end - 1]);
  if (last < 0x80) return isJsWhitespace(last) ? 1 : 0;
  // Walk back to the lead byte of the last code point (at most 4 bytes).
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
  std::size_t pos = start;
  const char32_t cp = decodeUtf8(s, pos);
  return (pos == end && isJsWhitespace(cp)) ? end - start : 0;
}

}  // namespace

std::string_view jsTrimStart(std::string_view s) noexcept {
  std::size_t pos = 0;
  while (pos < s.size()) {
    const auto b = static_cast<unsigned char>(s[pos]);
    if (b < 0x80) {
      if (!isJsWhitespace(b)) break;
      ++pos;
      continue;
    }
    std::size_t next = pos;
    if (!isJsWhitespace(decodeUtf8(s, next))) break;
    pos = next;
  }
  return s.substr(pos);
}

std::string_view jsTrimEnd(std::string_view s) noexcept {
  std::size_t end = s.size();
  while (end > 0) {
    const std::size_t n = trailingWhitespaceLength(s, end);
    if (n == 0) break;
    end -= n;
  }
  return s.substr(0, end);
}


namespace {

// Upper-cases ASCII and Latin-1 letters; "ß" becomes "SS" only when asked
// (String.prototype.toUpperCase does it, a case-insensitive pattern does not).
std::string upperLatin1(std::string_view s, bool sharpSToSS) {
  std::string out;
  out.reserve(s.size());
  std::size_t pos = 0;
  while (pos < s.size()) {
    const auto b = static_cast<unsigned char>(s[pos]);
    if (b < 0x80) {
      out.push_back(asciiUpper(static_cast<char>(b)));
      ++pos;
      continue;
    }
    char32_t cp = decodeUtf8(s, pos);
    if (cp == 0xDF && sharpSToSS) { out += "SS"; continue; }
    if (cp == 0xB5) cp = 0x39C;
    else if (cp == 0xFF) cp = 0x178;
    else if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) cp -= 0x20;
    appendUtf8(out, cp);
  }
  return out;
}

}  // namespace

std::string jsToUpper(std::string_view s) { return upperLatin1(s, true); }

std::string jsIgnoreCaseFold(std::string_view s) { return upperLatin1(s, false); }

std::string jsToLower(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t pos = 0;
  while (pos < s.size()) {
    const auto b = static_cast<unsigned char>(s[pos]);
    if (b < 0x80) {
      out.push_back((b >= 'A' && b <= 'Z') ? static_cast<char>(b + 32) : static_cast<char>(b));
      ++pos;
      continue;
    }
    char32_t cp = decodeUtf8(s, pos);
    if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) cp += 0x20;
    else if (cp == 0x178) cp = 0xFF;
    appendUtf8(out, cp);
  }
  return out;
}

double jsRound(double x) noexcept {
  if (!std::isfinite(x)) return x;
  double r = std::floor(x);
  if (x - r >= 0.5) r += 1.0;
  return r == 0.0 ? 0.0 : r;
}

std::optional<std::int64_t> safeInteger(double value) noexcept {
  constexpr double kLimit = static_cast<double>(kMaxSafeInteger);
  if (!(value >= -kLimit && value <= kLimit) || value != std::trunc(value)) return std::nullopt;
  const auto whole = static_cast<std::int64_t>(value);
  return whole == 0 ? 0 : whole;
}

std::string jsNumberToString(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-Infinity" : "Infinity";
  if (v == 0.0) return "0";
  std::string sign = v < 0 ? "-" : "";
  const double a = std::fabs(v);
  // Shortest digit string that reads back as the same double.
  char buf[40];
  int precision = 1;
  for (; precision <= 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, a);
    if (std::strtod(buf, nullptr) == a) break;
  }
  // buf is d[.ddd]e±XX
  std::string digits;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p != '.') digits.push_back(*p);
  const int exp10 = std::atoi(p + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int k = static_cast<int>(digits.size());
  const int n = exp10 + 1;  // decimal point position
  std::string out;
  if (k <= n && n <= 21) {
    out = digits + std::string(static_cast<std::size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    out = digits.substr(0, static_cast<std::size_t>(n)) + "." + digits.substr(static_cast<std::size_t>(n));
  } else if (-6 < n && n <= 0) {
    out = "0." + std::string(static_cast<std::size_t>(-n), '0') + digits;
  } else {
    const int e = n - 1;
    out = digits.substr(0, 1);
    if (k > 1) out += "." + digits.substr(1);
    out += e >= 0 ? "e+" : "e-";
    out += std::to_string(e >= 0 ? e : -e);
  }
  return sign + out;
}

std::string jsToFixed(double v, int digits) {
  digits = std::clamp(digits, 0, 20);
  if (!std::isfinite(v) || std::fabs(v) >= 1e21) return jsNumberToString(v);
  const double a = std::fabs(v);
  // Both C libraries print the exact binary value; with 30 digits more than
  // asked, the digit after the kept ones decides the rounding as toFixed does.
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", digits + 30, a);
  std::string text(buf);
  const std::size_t point = text.find('.');
  std::string kept = text.substr(0, point + 1 + static_cast<std::size_t>(digits));
  if (digits == 0) kept.pop_back();
  if (text[point + 1 + static_cast<std::size_t>(digits)] >= '5') {
    std::size_t i = kept.size();
    for (;;) {
      if (i == 0) {
        kept.insert(kept.begin(), '1');
        break;
      }
      --i;
      if (kept[i] == '.') continue;
      if (kept[i] == '9') {
        kept[i] = '0';
        continue;
      }
      ++kept[i];
      break;
    }
  }
  // JavaScript keeps the sign of a negative value even when it rounds to zero.
  return (v < 0 ? "-" : "") + kept;
}

double jsToNumber(std::string_view raw) {
  const std::string_view s = jsTrim(raw);
  if (s.empty()) return 0.0;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // 0x, 0o and 0b integers (no sign allowed).
  if (s.size() > 2 && s[0] == '0') {
    int radix = 0;
    const char p = asciiUpper(s[1]);
    if (p == 'X') radix = 16;
    else if (p == 'O') radix = 8;
    else if (p == 'B') radix = 2;
    if (radix) {
      double value = 0;
      for (std::size_t i = 2; i < s.size(); ++i) {
        const char c = asciiUpper(s[i]);
        const int d = isAsciiDigit(c) ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : 99;
        if (d >= radix) return nan;
        value = value * radix + d;
      }
      return value;
    }
  }
  std::size_t pos = 0;
  const bool negative = s[0] == '-';
  if (s[0] == '+' || s[0] == '-') ++pos;
  if (s.substr(pos) == "Infinity") return negative ? -HUGE_VAL : HUGE_VAL;
  // StrDecimalLiteral: digits [. digits] | . digits, then an optional exponent.
  std::size_t intDigits = 0, fracDigits = 0;
  while (pos < s.size() && isAsciiDigit(s[pos])) ++pos, ++intDigits;
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    while (pos < s.size() && isAsciiDigit(s[pos])) ++pos, ++fracDigits;
  }
  if (intDigits + fracDigits == 0) return nan;
  if (pos < s.size() && (s[pos] == 'e' || s[pos] == 'E')) {
    ++pos;
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) ++pos;
    std::size_t expDigits = 0;
    while (pos < s.size() && isAsciiDigit(s[pos])) ++pos, ++expDigits;
    if (expDigits == 0) return nan;
  }
  if (pos != s.size()) return nan;
  const std::string text(s);
  return std::strtod(text.c_str(), nullptr);
}

std::size_t utf16Length(std::string_view s) noexcept {
  // Every byte that is not a continuation byte starts a code point; a 4-byte
  // lead starts one that JavaScript counts twice (a surrogate pair).
  // Summed in blocks of byte-wide counts, which the compiler turns into vector code.
  std::size_t units = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  std::size_t left = s.size();
  while (left > 0) {
    const std::size_t block = left < 127 ? left : 127;
    unsigned char sum = 0;
    for (std::size_t i = 0; i < block; ++i) sum += static_cast<unsigned char>(((p[i] & 0xC0) != 0x80) + (p[i] >= 0xF0));
    units += sum;
    p += block;
    left -= block;
  }
  return units;
}

std::size_t utf16Advance(std::string_view s, std::size_t units) noexcept {
  std::size_t pos = 0;
  while (pos < s.size() && units > 0) {
    const auto b = static_cast<unsigned char>(s[pos]);
    std::size_t width = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
    const std::size_t cost = width == 4 ? 2 : 1;
    if (cost > units) break;
    units -= cost;
    pos = std::min(s.size(), pos + width);
  }
  return pos;
}

bool jsLessUtf16(std::string_view a, std::string_view b) noexcept {
  // The first UTF-16 code unit of a code point; a surrogate pair's order after
  // that is the code points' own.
  const auto firstUnit = [](char32_t cp) { return cp < 0x10000 ? cp : 0xD800 + ((cp - 0x10000) >> 10); };
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i] == b[j] && static_cast<unsigned char>(a[i]) < 0x80) {
      ++i;
      ++j;
      continue;
    }
    const char32_t x = decodeUtf8(a, i);
    const char32_t y = decodeUtf8(b, j);
    if (x == y) continue;
    const char32_t ux = firstUnit(x), uy = firstUnit(y);
    return ux != uy ? ux < uy : x < y;
  }
  return i >= a.size() && j < b.size();
}

namespace {

// The code unit of a "\uXXXX" escape starting at `at` (the backslash), or
// nothing when there is none.
std::optional<unsigned> unicodeEscapeAt(std::string_view json, std::size_t at) noexcept {
  if (at + 6 > json.size() || json[at] != '\\' || json[at + 1] != 'u') return std::nullopt;
  unsigned unit = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    const char c = json[i];
    const unsigned digit = c >= '0' && c <= '9'   ? unsigned(c - '0')
                           : c >= 'a' && c <= 'f' ? unsigned(c - 'a' + 10)
                           : c >= 'A' && c <= 'F' ? unsigned(c - 'A' + 10)
                                                  : 16;
    if (digit == 16) return std::nullopt;
    unit = unit * 16 + digit;
  }
  return unit;
}

bool isHighSurrogate(unsigned unit) noexcept { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(unsigned unit) noexcept { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::optional<std::string> jsonWithWellFormedEscapes(std::string_view json) {
  std::optional<std::string> out;
  std::size_t copied = 0;  // json[0, copied) is in `out` already
  // A backslash only ever starts an escape (inside a string; outside one the
  // text is not JSON and the reader refuses it anyway): each escape is passed
  // over whole, so an escaped backslash before "u" is never taken for one.
  for (std::size_t at = json.find('\\'); at != std::string_view::npos; at = json.find('\\', at)) {
    const std::optional<unsigned> unit = unicodeEscapeAt(json, at);
    if (!unit) {
      at += 2;
      continue;
    }
    if (isHighSurrogate(*unit)) {
      const std::optional<unsigned> next = unicodeEscapeAt(json, at + 6);
      if (next && isLowSurrogate(*next)) {
        at += 12;
        continue;
      }
    } else if (!isLowSurrogate(*unit)) {
      at += 6;
      continue;
    }
    if (!out) out.emplace().reserve(json.size());
    out->append(json.substr(copied, at - copied)).append("\\ufffd");
    at += 6;
    copied = at;
  }
  if (out) out->append(json.substr(copied));
  return out;
}

}  // namespace qv
