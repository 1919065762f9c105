// Text conversions the native side needs for file names and paths, which are
// bytes on Linux but UTF-8 text in every record handed to the page.
#pragma once

#include <string>
#include <string_view>

namespace qv::shell {

// The bytes as UTF-8 text: every maximal ill-formed subsequence becomes one
// U+FFFD, well-formed sequences are copied unchanged.
std::string utf8Lossy(std::string_view bytes);

// Lower-cases the ASCII letters A to Z only.
std::string asciiLower(std::string_view text);

}  // namespace qv::shell
