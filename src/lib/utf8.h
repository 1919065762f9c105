// Text conversions the native side needs for file names, paths and
// addresses: names are bytes on Linux but UTF-8 text in every record handed to
// the page, and addresses carry them percent-encoded.
#pragma once

#include <string>
#include <string_view>

namespace qv::shell {

// The bytes as UTF-8 text: every maximal ill-formed subsequence becomes one
// U+FFFD, well-formed sequences are copied unchanged.
std::string utf8Lossy(std::string_view bytes);

// Lower-cases the ASCII letters A to Z only.
std::string asciiLower(std::string_view text);

// Replaces each "%" followed by two hexadecimal digits by the byte they name;
// anything else is copied unchanged.
std::string percentDecode(std::string_view text);

}  // namespace qv::shell
