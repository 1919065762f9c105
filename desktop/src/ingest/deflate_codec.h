// Raw deflate (RFC 1951) in both directions. Native builds use zlib; the
// WebAssembly build imports the two functions from JavaScript, where the
// facade serves them (see engine/deflate.lib.js).
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "decode_bytes.h"

namespace qv {

// A damaged or unsupported archive or compressed stream; the text is shown to
// the user after "Could not open zip: ".
class ZipError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The uncompressed data would exceed the limit that the caller set.
class InflateLimitError : public ZipError {
 public:
  InflateLimitError() : ZipError("uncompressed data exceeds the limit") {}
};

// Inflates one raw deflate stream. Raises InflateLimitError as soon as the
// output would exceed `limit` bytes, ZipError("invalid zip data") for a damaged
// stream. `sizeHint` (the expected size, as an archive declares it) never sizes
// an allocation beyond the output really produced; it only saves the slack of
// the last reallocation when it is true. The result holds no spare capacity
// beyond a sixteenth of its size.
std::vector<std::uint8_t> inflateRaw(ByteView data, std::size_t limit, std::size_t sizeHint = 0);

// Deflates at level 6.
std::vector<std::uint8_t> deflateRaw(ByteView data);

}  // namespace qv
