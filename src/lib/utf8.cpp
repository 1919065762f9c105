/*
 * UTF-8 helpers built on sequenceAt, which measures either one well-formed sequence or the
 * ill-formed prefix to replace. utf8Lossy, isValidUtf8 and utf8CodePoints all walk their input
 * with it. Small ASCII and percent-decoding routines complete the set.
 */
#include "lib/utf8.h"

namespace qv::shell {

namespace {

// Length of the well-formed sequence that starts at `i`, or the length of the
// maximal ill-formed prefix (at least 1) as a negative number.
int sequenceAt(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  int need = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  // The narrowed second-byte ranges reject overlong forms (E0, F0), surrogates (ED) and code
  // points above U+10FFFF (F4). C0, C1, F5 to FF and bare continuation bytes fail at once.
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    return -1;
  }
  for (int k = 1; k <= need; ++k) {
    // A truncated or broken tail counts only the bytes checked so far. "E0 80" fails at k = 1, so
    // E0 alone becomes one U+FFFD and 80 another. A lone "E2 82" at the end returns -2 and becomes
    // a single U+FFFD.
    if (i + k >= s.size()) return -k;
    const unsigned char c = byte(i + k);
    const unsigned char min = k == 1 ? lo : 0x80;
    const unsigned char max = k == 1 ? hi : 0xBF;
    if (c < min || c > max) return -k;
  }
  return need + 1;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string utf8Lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const int n = sequenceAt(bytes, i);
    if (n > 0) {
      out.append(bytes.substr(i, static_cast<std::size_t>(n)));
      i += static_cast<std::size_t>(n);
    } else {
      out.append("\xEF\xBF\xBD");
      i += static_cast<std::size_t>(-n);
    }
  }
  return out;
}

bool isValidUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const int n = sequenceAt(bytes, i);
    if (n <= 0) return false;
    i += static_cast<std::size_t>(n);
  }
  return true;
}

std::optional<std::u32string> utf8CodePoints(std::string_view bytes) {
  std::u32string out;
  for (std::size_t i = 0; i < bytes.size();) {
    const int n = sequenceAt(bytes, i);
    if (n <= 0) return std::nullopt;
    // The lead byte's payload bits, then six bits from each continuation byte.
    static constexpr unsigned char kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    // kLeadMask is indexed by the sequence length: C3 A9 gives 0x03, then (0x03 << 6) | 0x29 =
    // U+00E9.
    char32_t c = static_cast<unsigned char>(bytes[i]) & kLeadMask[n];
    for (int k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
    out.push_back(c);
    i += static_cast<std::size_t>(n);
  }
  return out;
}

std::string asciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string_view trimAsciiSpace(std::string_view text) {
  constexpr std::string_view space = " \t\n\v\f\r";
  const std::size_t first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  // The returned view points into text, which must outlive it.
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

std::optional<std::string> fileExtension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  // Only the last dot counts: "a.TAR.GZ" gives "gz".
  return asciiLower(name.substr(dot + 1));
}

std::string percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Needs two characters after the percent sign; a "%" or "%4" at the end is copied as is.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = hexValue(text[i + 1]);
      const int lo = hexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        // Skipping the two digits means decoding is done once: "%252F" gives "%2F", not "/".
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace qv::shell
