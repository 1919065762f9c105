#include "xml_text.h"

namespace qv {

namespace {

// The bytes that need a look: markup characters, control characters and the
// lead bytes of multi-byte sequences (which may encode a forbidden character).
constexpr bool special(unsigned char c) noexcept {
  return c < 0x20 || c >= 0x80 || c == '&' || c == '<' || c == '>' || c == '"';
}

constexpr bool continuation(unsigned char c) noexcept { return (c & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at `i` (2 to 4; encoded
// surrogates count as well formed here so they are dropped whole), or 0.
std::size_t sequenceLength(std::string_view t, std::size_t i) noexcept {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(t[i + k]); };
  const std::size_t left = t.size() - i;
  const unsigned char lead = b(0);
  if (lead >= 0xC2 && lead <= 0xDF) return left >= 2 && continuation(b(1)) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (left < 3 || !continuation(b(1)) || !continuation(b(2))) return 0;
    return lead == 0xE0 && b(1) < 0xA0 ? 0 : 3;  // overlong
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (left < 4 || !continuation(b(1)) || !continuation(b(2)) || !continuation(b(3))) return 0;
    if (lead == 0xF0 && b(1) < 0x90) return 0;  // overlong
    if (lead == 0xF4 && b(1) > 0x8F) return 0;  // beyond U+10FFFF
    return 4;
  }
  return 0;
}

// Surrogates (ED A0..BF xx) and U+FFFE, U+FFFF (EF BF BE, EF BF BF) are not XML characters.
bool forbidden3(std::string_view t, std::size_t i) noexcept {
  const auto b0 = static_cast<unsigned char>(t[i]), b1 = static_cast<unsigned char>(t[i + 1]),
             b2 = static_cast<unsigned char>(t[i + 2]);
  return (b0 == 0xED && b1 >= 0xA0) || (b0 == 0xEF && b1 == 0xBF && (b2 == 0xBE || b2 == 0xBF));
}

}  // namespace

void appendXmlEscaped(std::string& out, std::string_view text) {
  std::size_t run = 0;  // start of the bytes not yet copied
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!special(c)) {
      ++i;
      continue;
    }
    out.append(text.data() + run, i - run);
    if (c < 0x80) {
      switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\t': case '\n': case '\r': out.push_back(static_cast<char>(c)); break;
        default: break;  // a control character XML 1.0 forbids
      }
      run = ++i;
      continue;
    }
    const std::size_t length = sequenceLength(text, i);
    if (length == 0) {
      out += "\xEF\xBF\xBD";  // not UTF-8: the replacement character, as a lenient decoder reads it
      ++i;
    } else {
      if (!(length == 3 && forbidden3(text, i))) out.append(text.data() + i, length);
      i += length;
    }
    run = i;
  }
  out.append(text.data() + run, text.size() - run);
}

std::string xmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  appendXmlEscaped(out, text);
  return out;
}

}  // namespace qv
