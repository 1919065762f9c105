// Counts the heap bytes a benchmark program holds: every allocation through
// operator new and delete adds to or takes from the live count, and the peak is
// kept. Include this header in exactly one source file of a program (it
// replaces the global operators). Memory that C libraries take with malloc
// (zlib's stream state) is not counted.
#pragma once

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace qv::bench {

inline std::atomic<std::size_t> liveBytes{0};
inline std::atomic<std::size_t> peakBytes{0};

inline void* allocate(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  const std::size_t live = liveBytes += malloc_usable_size(p);
  std::size_t peak = peakBytes.load();
  while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
  }
  return p;
}

inline void release(void* p) noexcept {
  if (!p) return;
  liveBytes -= malloc_usable_size(p);
  std::free(p);
}

}  // namespace qv::bench

void* operator new(std::size_t size) { return qv::bench::allocate(size); }
void* operator new[](std::size_t size) { return qv::bench::allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return qv::bench::allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept { return operator new(size, t); }
void operator delete(void* p) noexcept { qv::bench::release(p); }
void operator delete[](void* p) noexcept { qv::bench::release(p); }
void operator delete(void* p, std::size_t) noexcept { qv::bench::release(p); }
void operator delete[](void* p, std::size_t) noexcept { qv::bench::release(p); }
