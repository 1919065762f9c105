// The page engine's one redactor, shared by every view and writer that masks
// identifying values. Rebuilt (and so renumbered) whenever the masking switch or
// the isolated files change.
#pragma once

#include <cstdint>

#include "../../analysis/phi_redactor.h"

namespace qv {

PhiRedactor& pageRedactor();
// Replaces the page redactor with a new, empty one.
PhiRedactor& resetPageRedactor(bool enabled);
// Counts the rebuilds, so that texts made through an earlier redactor (the
// views' search texts) are made again.
std::uint64_t pageRedactorGeneration();

}  // namespace qv
