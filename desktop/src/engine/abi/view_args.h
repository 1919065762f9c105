// Arguments shared by the views' query exports: the kept analysis they read
// and the window of rows they answer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "abi.h"

namespace qv {
struct Analysis;
}

namespace qv::abi {

// The kept analysis of the argument "analysis" with its handle.
struct HeldAnalysis {
  std::uint32_t handle = 0;
  const Analysis* analysis = nullptr;
};
HeldAnalysis heldAnalysis(const Args& args);

// A whole number from 0 (absent: the fallback); raises an ArgumentError otherwise.
std::size_t count(const Args& args, const char* name, std::size_t fallback);

}  // namespace qv::abi
