// File bytes to text, as the web platform's text decoders read them: strict
// UTF-8, lenient UTF-8 (U+FFFD for what is not UTF-8), UTF-16 and windows-1252.
// Texts come back as UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

using ByteView = std::span<const std::uint8_t>;

inline ByteView bytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The text when every byte sequence is valid UTF-8 (a leading byte-order mark
// dropped); nothing otherwise.
std::optional<std::string> decodeUtf8Strict(ByteView bytes);

// Every invalid sequence becomes one U+FFFD; a leading byte-order mark is dropped.
std::string decodeUtf8Lenient(ByteView bytes);

// Every byte maps to one character (the web platform's windows-1252, which it
// also uses for the label latin1).
std::string decodeWindows1252(ByteView bytes);

// UTF-16 code units, little- or big-endian, without a byte-order mark; a lone
// surrogate (and a last odd byte) becomes U+FFFD.
std::string decodeUtf16(ByteView bytes, bool bigEndian);

// The encodings a file is read in.
enum class TextEncoding { Utf8, Utf16, Windows1252 };

// A file's text, the encoding it was read in, and the lines (from 1) that held
// bytes that are not UTF-8 in a text read as UTF-8 all the same (each such
// sequence is U+FFFD in the text).
struct DecodedText {
  std::string text;
  TextEncoding encoding = TextEncoding::Utf8;
  std::vector<std::size_t> strayLines;
};

// UTF-16 when the bytes begin with its byte-order mark (FF FE little-endian,
// FE FF big-endian). Else UTF-8 when the text is UTF-8 as a whole: every byte
// sequence valid, or more valid sequences of two or more bytes than invalid
// ones (a UTF-8 export with a stray byte keeps its accented names; the stray
// bytes become U+FFFD and their lines are named). Else windows-1252, which
// never fails. A byte-order mark is dropped. One decoder for every file the
// system reads.
DecodedText decodeText(ByteView bytes);

// The text of decodeText alone.
std::string decodeFileBytes(ByteView bytes);

}  // namespace qv
