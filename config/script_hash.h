// The content-security-policy hash source of a script's exact bytes:
// 'sha256-' and the standard Base64 of the SHA-256 digest, in single quotes.
#pragma once

#include <string>
#include <string_view>

namespace qv::config {

std::string cspHashSource(std::string_view bytes);

}  // namespace qv::config
