// Finding one byte value in text eight bytes at a time, in plain 64-bit integer
// arithmetic (the same code natively and in WebAssembly; both are little-endian).
// The tokenizer and the parsers use it to find separators, which are dense in X12.
#pragma once

#include <cstdint>
#include <cstring>

namespace qv::bytescan {

inline std::uint64_t load8(const char* p) noexcept {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// 0x80 in every byte of `w` that equals `c`, 0 elsewhere (exact, no carries).
inline std::uint64_t matches(std::uint64_t w, char c) noexcept {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  const std::uint64_t x = w ^ (0x0101010101010101ull * static_cast<unsigned char>(c));
  return ~(((x & kLow7) + kLow7) | x | kLow7);
}

// Calls f(position) for every byte equal to `c` in [p, end), in order. Whole
// words may be read up to `limit` (the end of readable memory, limit >= end).
template <class F>
inline void forEachByte(const char* p, const char* end, const char* limit, char c, F&& f) {
  while (p < end) {
    if (limit - p < 8) {
      for (; p < end; ++p)
        if (*p == c) f(p);
      return;
    }
    std::uint64_t m = matches(load8(p), c);
    const std::ptrdiff_t left = end - p;
    if (left < 8) m &= (1ull << (8 * left)) - 1;
    while (m) {
      f(p + (__builtin_ctzll(m) >> 3));
      m &= m - 1;
    }
    p += 8;
  }
}

// How many bytes of [p, end) equal `c`; words may be read up to `limit`.
inline std::size_t countByte(const char* p, const char* end, const char* limit, char c) noexcept {
  std::size_t n = 0;
  while (p < end) {
    if (limit - p < 8) {
      for (; p < end; ++p) n += *p == c;
      return n;
    }
    std::uint64_t m = matches(load8(p), c);
    const std::ptrdiff_t left = end - p;
    if (left < 8) m &= (1ull << (8 * left)) - 1;
    n += static_cast<std::size_t>(((m >> 7) * 0x0101010101010101ull) >> 56);  // one bit per byte
    p += 8;
  }
  return n;
}

struct Hits {
  const char* first = nullptr;  // the first byte equal to `c`, or null
  std::size_t count = 0;
};

// The first occurrence and the number of bytes equal to `c` in [p, end), in one
// pass; words may be read up to `limit`.
inline Hits scan(const char* p, const char* end, const char* limit, char c) noexcept {
  Hits hits;
  while (p < end) {
    if (limit - p < 8) {
      for (; p < end; ++p)
        if (*p == c) {
          if (!hits.first) hits.first = p;
          ++hits.count;
        }
      return hits;
    }
    std::uint64_t m = matches(load8(p), c);
    const std::ptrdiff_t left = end - p;
    if (left < 8) m &= (1ull << (8 * left)) - 1;
    if (m) {
      if (!hits.first) hits.first = p + (__builtin_ctzll(m) >> 3);
      hits.count += static_cast<std::size_t>(((m >> 7) * 0x0101010101010101ull) >> 56);
    }
    p += 8;
  }
  return hits;
}

}  // namespace qv::bytescan
