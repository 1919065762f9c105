// Text conversions the native side needs for file names, paths and
// addresses: names are bytes on Linux but UTF-8 text in every record handed to
// the page, and addresses carry them percent-encoded.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv::shell {

// The bytes as UTF-8 text: every maximal ill-formed subsequence becomes one
// U+FFFD, well-formed sequences are copied unchanged.
std::string utf8Lossy(std::string_view bytes);

// True when the bytes are well-formed UTF-8.
bool isValidUtf8(std::string_view bytes);

// The code points of well-formed UTF-8; nothing when the bytes are not.
std::optional<std::u32string> utf8CodePoints(std::string_view bytes);

// Lower-cases the ASCII letters A to Z only.
std::string asciiLower(std::string_view text);

// The text without ASCII white space (space, tab, line feed, vertical tab,
// form feed, carriage return) at either end.
std::string_view trimAsciiSpace(std::string_view text);

// The extension of a file name, lower-cased in ASCII: the text after its last
// "."; nothing when the name has no "." or its only "." is the first
// character (".835"). A name ending in "." has an empty extension.
std::optional<std::string> fileExtension(std::string_view name);

// Replaces each "%" followed by two hexadecimal digits by the byte they name;
// anything else is copied unchanged.
std::string percentDecode(std::string_view text);

}  // namespace qv::shell
