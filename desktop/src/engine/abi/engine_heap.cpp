#include "engine_heap.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/heap.h>
#include <malloc.h>
#endif

namespace qv {

void reserveEngineHeap([[maybe_unused]] std::size_t bytes) noexcept {
#ifdef __EMSCRIPTEN__
  // Room already there: the memory above the allocator's top and the freed
  // chunks below it (what an earlier batch gave back).
  const std::size_t size = emscripten_get_heap_size();
  const std::size_t top = *emscripten_get_sbrk_ptr();
  const std::size_t room = (size - top) + static_cast<std::size_t>(mallinfo().fordblks);
  if (room >= bytes) return;
  const std::size_t max = emscripten_get_heap_max();
  const std::size_t more = bytes - room;
  emscripten_resize_heap(more > max - size ? max : size + more);
#endif
}

}  // namespace qv
