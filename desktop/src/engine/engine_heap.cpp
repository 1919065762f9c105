#include "engine_heap.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/heap.h>

#include <algorithm>
#endif

namespace qv {

void reserveEngineHeap([[maybe_unused]] std::size_t bytes) noexcept {
#ifdef __EMSCRIPTEN__
  const std::size_t used = *emscripten_get_sbrk_ptr();
  const std::size_t max = emscripten_get_heap_max();
  const std::size_t target = bytes > max - used ? max : used + bytes;
  if (target > emscripten_get_heap_size()) emscripten_resize_heap(target);
#endif
}

}  // namespace qv
