#include "decode_bytes.h"

#include <cstring>

#include "js_compat.h"

namespace qv {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The web platform's UTF-8 decoder: a maximal invalid subpart gives one error.
// `onError` returns false to stop the decode.
template <class Emit, class OnError>
bool utf8Decode(ByteView bytes, Emit emit, OnError onError) {
  std::size_t i = 0;
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) i = 3;
  int needed = 0, seen = 0;
  char32_t cp = 0;
  std::uint8_t lower = 0x80, upper = 0xBF;
  while (i < bytes.size()) {
    const std::uint8_t b = bytes[i];
    if (needed == 0) {
      ++i;
      if (b < 0x80) {
        emit(b);
      } else if (b >= 0xC2 && b <= 0xDF) {
        needed = 1;
        cp = b & 0x1F;
      } else if (b >= 0xE0 && b <= 0xEF) {
        if (b == 0xE0) lower = 0xA0;
        if (b == 0xED) upper = 0x9F;
        needed = 2;
        cp = b & 0x0F;
      } else if (b >= 0xF0 && b <= 0xF4) {
        if (b == 0xF0) lower = 0x90;
        if (b == 0xF4) upper = 0x8F;
        needed = 3;
        cp = b & 0x07;
      } else if (!onError()) {
        return false;
      }
      continue;
    }
    if (b < lower || b > upper) {
      // The byte is read again as the start of a new sequence.
      needed = seen = 0;
      cp = 0;
      lower = 0x80;
      upper = 0xBF;
      if (!onError()) return false;
      continue;
    }
    ++i;
    lower = 0x80;
    upper = 0xBF;
    cp = (cp << 6) | (b & 0x3F);
    if (++seen == needed) {
      emit(cp);
      needed = seen = 0;
      cp = 0;
    }
  }
  if (needed != 0 && !onError()) return false;
  return true;
}

// windows-1252 bytes 0x80 to 0x9F; every other byte is its own code point.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Length of the leading run of ASCII bytes, read eight at a time.
std::size_t asciiPrefix(ByteView bytes) noexcept {
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    if (word & 0x8080808080808080ull) break;
  }
  while (i < bytes.size() && bytes[i] < 0x80) ++i;
  return i;
}

}  // namespace

std::optional<std::string> decodeUtf8Strict(ByteView bytes) {
  std::size_t start = 0;
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) start = 3;
  // Valid UTF-8 decodes to itself: only check it, from the first non-ASCII byte on.
  const std::size_t ascii = start + asciiPrefix(bytes.subspan(start));
  const bool valid = ascii == bytes.size() || utf8Decode(bytes.subspan(ascii), [](char32_t) {}, [] { return false; });
  if (!valid) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(bytes.data()) + start, bytes.size() - start);
}

std::string decodeUtf8Lenient(ByteView bytes) {
  std::string out;
  out.reserve(bytes.size());
  utf8Decode(
      bytes, [&out](char32_t cp) { appendUtf8(out, cp); },
      [&out] {
        appendUtf8(out, kReplacement);
        return true;
      });
  return out;
}

std::string decodeWindows1252(ByteView bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (const std::uint8_t b : bytes) {
    if (b < 0x80) out.push_back(static_cast<char>(b));
    else if (b < 0xA0) appendUtf8(out, kWindows1252High[b - 0x80]);
    else appendUtf8(out, b);
  }
  return out;
}

std::string decodeUtf16(ByteView bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  const std::size_t units = bytes.size() / 2;
  const auto unitAt = [&](std::size_t i) -> char32_t {
    const std::uint8_t a = bytes[2 * i], b = bytes[2 * i + 1];
    return bigEndian ? (char32_t{a} << 8) | b : (char32_t{b} << 8) | a;
  };
  for (std::size_t i = 0; i < units; ++i) {
    const char32_t unit = unitAt(i);
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
      const char32_t next = unitAt(i + 1);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
        ++i;
        continue;
      }
    }
    appendUtf8(out, unit >= 0xD800 && unit <= 0xDFFF ? kReplacement : unit);
  }
  // A last odd byte is half a character.
  if (bytes.size() % 2) appendUtf8(out, kReplacement);
  return out;
}

namespace {

// The valid sequences of two bytes or more, and the invalid ones, of a text
// that is not valid UTF-8 as a whole.
struct Utf8Census {
  std::size_t valid = 0, invalid = 0;
};

Utf8Census countSequences(ByteView bytes) {
  Utf8Census census;
  utf8Decode(
      bytes, [&census](char32_t cp) { census.valid += cp >= 0x80; },
      [&census] {
        ++census.invalid;
        return true;
      });
  return census;
}

// The lenient UTF-8 text, with the lines where a sequence was replaced.
DecodedText decodeUtf8WithStrays(ByteView bytes) {
  DecodedText out;
  out.text.reserve(bytes.size());
  std::size_t line = 1;
  bool afterCr = false;
  utf8Decode(
      bytes,
      [&](char32_t cp) {
        // A line ends at LF, CR LF or a lone CR.
        if (cp == U'\n' && !afterCr) ++line;
        if (cp == U'\r') ++line;
        afterCr = cp == U'\r';
        appendUtf8(out.text, cp);
      },
      [&] {
        appendUtf8(out.text, kReplacement);
        afterCr = false;
        if (out.strayLines.empty() || out.strayLines.back() != line) out.strayLines.push_back(line);
        return true;
      });
  return out;
}

}  // namespace

DecodedText decodeText(ByteView bytes) {
  // A byte-order mark of UTF-16 (a spreadsheet's "Unicode text") names the encoding.
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
    return {decodeUtf16(bytes.subspan(2), false), TextEncoding::Utf16, {}};
  if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF)
    return {decodeUtf16(bytes.subspan(2), true), TextEncoding::Utf16, {}};
  if (auto text = decodeUtf8Strict(bytes)) return {std::move(*text), TextEncoding::Utf8, {}};
  const Utf8Census census = countSequences(bytes);
  if (census.valid > census.invalid) return decodeUtf8WithStrays(bytes);
  // A UTF-8 byte-order mark before bytes that are not UTF-8 is no text of the file.
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) bytes = bytes.subspan(3);
  return {decodeWindows1252(bytes), TextEncoding::Windows1252, {}};
}

std::string decodeFileBytes(ByteView bytes) { return decodeText(bytes).text; }

}  // namespace qv
