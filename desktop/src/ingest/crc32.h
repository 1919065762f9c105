// CRC-32 (the polynomial of zip, gzip and PNG) of bytes, in one call or in
// pieces: crc32Update(crc32Update(0, a), b) equals the CRC of a followed by b.
#pragma once

#include <cstdint>

#include "decode_bytes.h"

namespace qv {

std::uint32_t crc32Update(std::uint32_t crc, ByteView data) noexcept;

inline std::uint32_t crc32(ByteView data) noexcept { return crc32Update(0, data); }

}  // namespace qv
