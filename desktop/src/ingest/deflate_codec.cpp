#include "deflate_codec.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#ifdef __EMSCRIPTEN__
// Imported from JavaScript (engine/deflate.lib.js). Status 0: done, *out is a
// malloc'ed buffer of *outLength bytes that the caller frees; 1: damaged data;
// 2: over the limit; 3: no codec installed; 4: out of memory.
extern "C" int qv_js_inflate_raw(const std::uint8_t* data, std::uint32_t length, std::uint32_t limit,
                                 std::uint8_t** out, std::uint32_t* outLength);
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
// The first output buffer when the expected size is larger.
constexpr std::size_t kFirstInflateChunk = std::size_t{64} << 10;
#endif

#ifdef __EMSCRIPTEN__
std::vector<std::uint8_t> takeJsOutput(int status, std::uint8_t* out, std::uint32_t length) {
  switch (status) {
    case 0: break;
    case 1: throw ZipError(kInvalidData);
    case 2: throw InflateLimitError();
    case 3: throw ZipError("no deflate codec is installed in this engine");
    default: throw std::bad_alloc();
  }
  std::vector<std::uint8_t> result(out, out + length);
  std::free(out);
  return result;
}
#endif

}  // namespace

std::vector<std::uint8_t> inflateRaw(ByteView data, std::size_t limit, std::size_t sizeHint) {
  if (data.size() > std::numeric_limits<std::uint32_t>::max()) throw ZipError(kInvalidData);
#ifdef __EMSCRIPTEN__
  (void)sizeHint;
  std::uint8_t* out = nullptr;
  std::uint32_t length = 0;
  const auto cappedLimit = static_cast<std::uint32_t>(std::min<std::size_t>(limit, 0xFFFFFFF0u));
  const int status = qv_js_inflate_raw(data.data(), static_cast<std::uint32_t>(data.size()), cappedLimit, &out, &length);
  return takeJsOutput(status, out, length);
#else
  z_stream zs{};
  if (inflateInit2(&zs, -15) != Z_OK) throw std::bad_alloc();
  struct Guard {
    z_stream* zs;
    ~Guard() { inflateEnd(zs); }
  } guard{&zs};
  zs.next_in = const_cast<Bytef*>(data.data());
  zs.avail_in = static_cast<uInt>(data.size());

  // One byte beyond the limit tells an overflow from an exact fit.
  const std::size_t ceiling = limit == std::numeric_limits<std::size_t>::max() ? limit : limit + 1;
  // The expected size comes from the archive and may lie: the buffer only grows
  // as output arrives (doubling, or to the expected size plus the one byte when
  // that comes first, so an honest size is reached without slack).
  const std::size_t expected = sizeHint < ceiling ? sizeHint + 1 : ceiling;
  const auto grownFrom = [&](std::size_t size) {
    std::size_t next = size < ceiling / 2 ? size * 2 : ceiling;
    if (size < expected && expected < next) next = expected;
    return next;
  };
  std::vector<std::uint8_t> out(std::min({ceiling, expected, kFirstInflateChunk}));
  std::size_t produced = 0;
  while (true) {
    if (produced == out.size()) {
      if (out.size() >= ceiling) throw InflateLimitError();
      out.resize(grownFrom(out.size()));
    }
    const std::size_t room = std::min<std::size_t>(out.size() - produced, std::numeric_limits<uInt>::max());
    zs.next_out = out.data() + produced;
    zs.avail_out = static_cast<uInt>(room);
    const int rc = inflate(&zs, Z_NO_FLUSH);
    produced += room - zs.avail_out;
    if (rc == Z_STREAM_END) break;
    if (rc == Z_MEM_ERROR) throw std::bad_alloc();
    if (rc != Z_OK && !(rc == Z_BUF_ERROR && zs.avail_out == 0)) throw ZipError(kInvalidData);
    if (zs.avail_in == 0 && zs.avail_out != 0) throw ZipError(kInvalidData);  // the stream ends too early
  }
  if (produced > limit) throw InflateLimitError();
  out.resize(produced);
  // Keep no more room than the bytes themselves (the caller counts capacity).
  if (out.capacity() - produced > produced / 16) out.shrink_to_fit();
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
