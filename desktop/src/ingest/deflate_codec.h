// Raw deflate (RFC 1951) in both directions. Native builds use zlib; the
// WebAssembly build imports the two functions from JavaScript, where the
// facade serves them (see engine/wasm/deflate.lib.js).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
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

// An archive's entry whose bytes are more than its directory declares: the
// entry is damaged (or built to expand beyond what it claims). The archive's
// other entries may still be sound.
class ZipEntrySizeError : public ZipError {
 public:
  ZipEntrySizeError() : ZipError("larger than its archive declares") {}
};

// Inflates one raw deflate stream. Raises InflateLimitError as soon as the
// output would exceed `limit` bytes, ZipError("invalid zip data") for a damaged
// stream. The result takes the memory of its bytes and no more: no size that an
// archive declares decides an allocation.
std::vector<std::uint8_t> inflateRaw(ByteView data, std::size_t limit);

// Deflates at level 6.
std::vector<std::uint8_t> deflateRaw(ByteView data);

// One raw deflate stream (level 6) fed in pieces, so that a large output (an
// export's XML) is compressed as it is written and never held whole. Each call
// hands the compressed bytes produced so far to the sink.
class DeflateStream {
 public:
  using Sink = std::function<void(ByteView compressed)>;

  explicit DeflateStream(Sink sink);
  ~DeflateStream();
  DeflateStream(const DeflateStream&) = delete;
  DeflateStream& operator=(const DeflateStream&) = delete;

  void write(ByteView data);
  // Ends the stream; nothing may be written after it.
  void finish();

 private:
  struct State;
  void push(ByteView data, bool last);

  Sink sink_;
  std::unique_ptr<State> state_;
  bool finished_ = false;
};

}  // namespace qv
