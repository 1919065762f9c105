#include "deflate_codec.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#ifdef __EMSCRIPTEN__
// Imported from JavaScript (engine/wasm/deflate.lib.js). Status 0: done, *out is a
// malloc'ed buffer of *outLength bytes that the caller frees; 1: damaged data;
// 2: over the limit; 3: no codec installed; 4: out of memory.
// Inflating answers only the length (*outLength) and keeps the output in
// JavaScript until `qv_js_inflate_take` copies it to `out` (a null `out` lets it
// go), so that the engine holds it once, in the buffer it returns.
extern "C" int qv_js_inflate_raw(const std::uint8_t* data, std::uint32_t length, std::uint32_t limit,
                                 std::uint32_t* outLength);
extern "C" void qv_js_inflate_take(std::uint8_t* out);
extern "C" int qv_js_deflate_raw(const std::uint8_t* data, std::uint32_t length, std::uint8_t** out,
                                 std::uint32_t* outLength);
// A deflate stream held in JavaScript: open gives its id (0 when no codec is
// installed), push compresses one piece (last: 1 for the final one) with the
// status codes above, close forgets the stream.
extern "C" std::uint32_t qv_js_deflate_stream_open();
extern "C" int qv_js_deflate_stream_push(std::uint32_t id, const std::uint8_t* data, std::uint32_t length, int last,
                                         std::uint8_t** out, std::uint32_t* outLength);
extern "C" void qv_js_deflate_stream_close(std::uint32_t id);
#else
#include <zlib.h>
#endif

namespace qv {

namespace {

constexpr const char* kInvalidData = "invalid zip data";

#ifndef __EMSCRIPTEN__
// The output buffer of the first (counting) inflation pass.
constexpr std::size_t kInflateBuffer = std::size_t{256} << 10;

// One raw deflate stream being inflated, piece by piece.
class Inflater {
 public:
  explicit Inflater(ByteView data) {
    if (inflateInit2(&zs_, -15) != Z_OK) throw std::bad_alloc();
    zs_.next_in = const_cast<Bytef*>(data.data());
    zs_.avail_in = static_cast<uInt>(data.size());
  }
  ~Inflater() { inflateEnd(&zs_); }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  // Writes up to `room` bytes at `out`; returns how many. `ended` tells that the
  // stream is complete; a damaged or cut stream raises ZipError.
  std::size_t step(std::uint8_t* out, std::size_t room, bool& ended) {
    zs_.next_out = out;
    zs_.avail_out = static_cast<uInt>(std::min<std::size_t>(room, std::numeric_limits<uInt>::max()));
    const uInt given = zs_.avail_out;
    const int rc = inflate(&zs_, Z_NO_FLUSH);
    const std::size_t written = given - zs_.avail_out;
    ended = rc == Z_STREAM_END;
    if (rc == Z_MEM_ERROR) throw std::bad_alloc();
    if (!ended && rc != Z_OK && !(rc == Z_BUF_ERROR && zs_.avail_out == 0)) throw ZipError(kInvalidData);
    if (!ended && zs_.avail_in == 0 && zs_.avail_out != 0) throw ZipError(kInvalidData);  // cut short
    return written;
  }

 private:
  z_stream zs_{};
};
#endif

#ifdef __EMSCRIPTEN__
void raiseJsStatus(int status) {
  switch (status) {
    case 0: return;
    case 1: throw ZipError(kInvalidData);
    case 2: throw InflateLimitError();
    case 3: throw ZipError("no deflate codec is installed in this engine");
    default: throw std::bad_alloc();
  }
}

std::vector<std::uint8_t> takeJsOutput(int status, std::uint8_t* out, std::uint32_t length) {
  raiseJsStatus(status);
  std::vector<std::uint8_t> result(out, out + length);
  std::free(out);
  return result;
}
#endif

}  // namespace

std::vector<std::uint8_t> inflateRaw(ByteView data, std::size_t limit) {
  if (data.size() > std::numeric_limits<std::uint32_t>::max()) throw ZipError(kInvalidData);
#ifdef __EMSCRIPTEN__
  std::uint32_t length = 0;
  const auto cappedLimit = static_cast<std::uint32_t>(std::min<std::size_t>(limit, 0xFFFFFFF0u));
  raiseJsStatus(qv_js_inflate_raw(data.data(), static_cast<std::uint32_t>(data.size()), cappedLimit, &length));
  std::vector<std::uint8_t> result;
  try {
    result.resize(length);
  } catch (...) {
    qv_js_inflate_take(nullptr);
    throw;
  }
  qv_js_inflate_take(result.data());
  return result;
#else
  // Output up to one buffer long is kept from the first pass. Longer output is
  // only counted there (and refused as soon as it passes the limit), then
  // inflated a second time into a buffer of exactly its size: memory follows
  // what the stream really produces, never a size an archive declares, and no
  // buffer is grown or copied on the way.
  std::vector<std::uint8_t> buffer(std::min(limit, kInflateBuffer - 1) + 1);
  std::size_t total = 0;
  bool ended = false;
  {
    Inflater pass(data);
    while (!ended) {
      const std::size_t at = total < buffer.size() ? total : 0;  // past one buffer, only counted
      total += pass.step(buffer.data() + at, buffer.size() - at, ended);
      if (total > limit) throw InflateLimitError();
    }
  }
  if (total < buffer.size()) {  // one piece: the buffer holds it all
    buffer.resize(total);
    buffer.shrink_to_fit();
    return buffer;
  }
  buffer = {};
  std::vector<std::uint8_t> out(total);
  Inflater pass(data);
  std::size_t written = 0;
  ended = false;
  while (!ended && written < total) written += pass.step(out.data() + written, total - written, ended);
  if (!ended) {
    std::uint8_t probe = 0;  // the stream's end, after its last byte
    if (pass.step(&probe, 1, ended) != 0 || !ended) throw ZipError(kInvalidData);
  }
  if (written != total) throw ZipError(kInvalidData);
  return out;
#endif
}

std::vector<std::uint8_t> deflateRaw(ByteView data) {
  if (data.size() > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("data too large to compress");
#ifdef __EMSCRIPTEN__
  std::uint8_t* out = nullptr;
  std::uint32_t length = 0;
  const int status = qv_js_deflate_raw(data.data(), static_cast<std::uint32_t>(data.size()), &out, &length);
  if (status == 3) throw std::runtime_error("no deflate codec is installed in this engine");
  return takeJsOutput(status, out, length);
#else
  z_stream zs{};
  if (deflateInit2(&zs, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::bad_alloc();
  struct Guard {
    z_stream* zs;
    ~Guard() { deflateEnd(zs); }
  } guard{&zs};
  std::vector<std::uint8_t> out(deflateBound(&zs, static_cast<uLong>(data.size())));
  zs.next_in = const_cast<Bytef*>(data.data());
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  if (deflate(&zs, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate failed");
  out.resize(zs.total_out);
  return out;
#endif
}

#ifdef __EMSCRIPTEN__

struct DeflateStream::State {
  std::uint32_t id = 0;
};

DeflateStream::DeflateStream(Sink sink) : sink_(std::move(sink)), state_(std::make_unique<State>()) {
  state_->id = qv_js_deflate_stream_open();
  if (state_->id == 0) throw std::runtime_error("no deflate codec is installed in this engine");
}

DeflateStream::~DeflateStream() { qv_js_deflate_stream_close(state_->id); }

void DeflateStream::push(ByteView data, bool last) {
  // Modest slices: the codec grows its window buffer to the size of a piece.
  constexpr std::size_t kSlice = 256 * 1024;
  do {
    const ByteView piece = data.first(std::min(data.size(), kSlice));
    data = data.subspan(piece.size());
    const bool end = last && data.empty();
    std::uint8_t* out = nullptr;
    std::uint32_t length = 0;
    const int status = qv_js_deflate_stream_push(state_->id, piece.data(), static_cast<std::uint32_t>(piece.size()),
                                                 end ? 1 : 0, &out, &length);
    const auto compressed = takeJsOutput(status, out, length);
    if (!compressed.empty()) sink_(compressed);
  } while (!data.empty());
}

#else

struct DeflateStream::State {
  z_stream zs{};
  std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(64 * 1024);
};

DeflateStream::DeflateStream(Sink sink) : sink_(std::move(sink)), state_(std::make_unique<State>()) {
  if (deflateInit2(&state_->zs, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::bad_alloc();
}

DeflateStream::~DeflateStream() { deflateEnd(&state_->zs); }

void DeflateStream::push(ByteView data, bool last) {
  z_stream& zs = state_->zs;
  std::vector<std::uint8_t>& buffer = state_->buffer;
  // zlib counts input in 32 bits: feed larger data in slices.
  constexpr std::size_t kSlice = std::size_t{1} << 30;
  do {
    const ByteView piece = data.first(std::min(data.size(), kSlice));
    data = data.subspan(piece.size());
    const int flush = last && data.empty() ? Z_FINISH : Z_NO_FLUSH;
    zs.next_in = const_cast<Bytef*>(piece.data());
    zs.avail_in = static_cast<uInt>(piece.size());
    int rc = Z_OK;
    do {
      zs.next_out = buffer.data();
      zs.avail_out = static_cast<uInt>(buffer.size());
      rc = deflate(&zs, flush);
      if (rc == Z_STREAM_ERROR) throw std::runtime_error("deflate failed");
      const std::size_t produced = buffer.size() - zs.avail_out;
      if (produced > 0) sink_(ByteView(buffer.data(), produced));
    } while (zs.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
  } while (!data.empty());
}

#endif

void DeflateStream::write(ByteView data) {
  if (finished_) throw std::logic_error("deflate stream already finished");
  if (!data.empty()) push(data, false);
}

void DeflateStream::finish() {
  if (finished_) throw std::logic_error("deflate stream already finished");
  finished_ = true;
  push({}, true);
}

}  // namespace qv
