/*
 * Reads the arguments shared by the view queries: the kept analysis with its handle, and
 * whole-number counts with a fallback.
 */
#include "view_args.h"

#include <cmath>
#include <limits>
#include <string>

#include "handle_args.h"

namespace qv::abi {

HeldAnalysis heldAnalysis(const Args& args) {
  const Analysis& analysis = analysisOf(args);
  // analysisOf has already checked "analysis" as an in-range non-negative integer, so this cast
  // keeps its value.
  return {static_cast<std::uint32_t>(args.json()["analysis"].get<std::int64_t>()), &analysis};
}

std::size_t count(const Args& args, const char* name, std::size_t fallback) {
  if (!args.has(name)) return fallback;
  const auto& v = args.json()[name];
  const double d = v.is_number() ? v.get<double>() : -1;
  // Non-numbers become -1, so they raise like negatives and NaN; 2.5 fails the floor test, and
  // 1e30 is clamped to kMax below.
  if (!(d >= 0) || d != std::floor(d)) throw ArgumentError(std::string("argument ") + name + " must be a whole number from 0");
  constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
  return d >= static_cast<double>(kMax) ? kMax : static_cast<std::size_t>(d);
}

}  // namespace qv::abi
