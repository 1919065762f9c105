// Live and peak heap of a benchmark program: every allocation goes through the
// replaced operator new and delete of heap_counter.cpp, linked into the program.
#pragma once

#include <cstddef>

namespace qv::bench {

std::size_t liveHeapBytes() noexcept;
std::size_t peakHeapBytes() noexcept;
// Starts a new peak from the bytes live now.
void resetHeapPeak() noexcept;

}  // namespace qv::bench
