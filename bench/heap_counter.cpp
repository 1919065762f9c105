/*
 * Replaces the global operator new and delete so every allocation goes through malloc and adds its
 * usable size to a live byte count, whose high-water mark is kept as the peak; resetHeapPeak
 * starts a new peak from the current live size.
 */
#include "heap_counter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> liveBytes{0};
std::atomic<std::size_t> peakBytes{0};

void* allocate(std::size_t size) {
  // A zero-byte request still takes one byte, so a distinct non-null pointer comes back.
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  const std::size_t live = liveBytes += malloc_usable_size(p);
  std::size_t peak = peakBytes.load();
  // On failure the exchange reloads peak; the loop ends once peak is at least live, even if
  // another thread raised it.
  while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
  }
  return p;
}

void release(void* p) noexcept {
  if (!p) return;
  liveBytes -= malloc_usable_size(p);
  std::free(p);
}

}  // namespace

namespace qv::bench {

std::size_t liveHeapBytes() noexcept { return liveBytes.load(); }
std::size_t peakHeapBytes() noexcept { return peakBytes.load(); }
void resetHeapPeak() noexcept { peakBytes = liveBytes.load(); }

}  // namespace qv::bench

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept { return operator new(size, t); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
