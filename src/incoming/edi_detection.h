// Two cheap tests with which the native side decides, without parsing, whether
// a file it finds by itself (watched folder, folder import) is worth handing to
// the page: the file name's extension and the file's first bytes. Files the user
// names explicitly are never tested here, and the page's own type sniffing is a
// different thing.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace qv::shell {

inline constexpr std::array<std::string_view, 14> EDI_EXTENSIONS = {
    "835", "837", "277", "999", "era", "edi", "x12", "txt", "dat", "rsp", "ack", "zip", "rmt", "out"};

// The most bytes looksLikeEdi reads.
inline constexpr std::size_t SNIFF_LIMIT = 4096;

// True when the final path component has one of EDI_EXTENSIONS (ASCII letters
// compared without case). Reads nothing from disk.
bool hasEdiExtension(std::string_view path);

// True when the first bytes, read once, start a zip archive or hold "ST" with
// "*", "|" or "^" and 835, 837, 277 or 999. Only a regular file is read, and a
// symbolic link in the last component is not followed. Every failure gives
// false.
bool looksLikeEdi(const char* path) noexcept;

// The content test over bytes already read.
bool looksLikeEdiBytes(std::string_view head) noexcept;

}  // namespace qv::shell
