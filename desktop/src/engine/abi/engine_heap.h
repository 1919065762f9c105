// The engine's heap in WebAssembly: linear memory grows only on demand, one
// step at a time while records are built, and each step costs time. A batch
// grows it once, ahead of the work, to about what the work will take.
#pragma once

#include <cstddef>

namespace qv {

// Makes room for about `bytes` more of allocations (up to the heap's maximum).
// Natively and when the room is already there, nothing happens.
void reserveEngineHeap(std::size_t bytes) noexcept;

}  // namespace qv
