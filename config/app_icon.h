// The application icon compiled into the executable: the window icon and the
// picture of the About panel. Both are rendered from the icon artwork (the
// same file the desktop integration installs) when the project is built.
#pragma once

#include <cstdint>
#include <span>

namespace qv::config {

inline constexpr int ABOUT_ICON_SIZE = 128;

// RGBA, row after row, alpha not premultiplied.
std::span<const std::uint8_t> windowIconPixels();  // DEFAULT_ICON_SIZE by DEFAULT_ICON_SIZE
std::span<const std::uint8_t> aboutIconPixels();   // ABOUT_ICON_SIZE by ABOUT_ICON_SIZE

}  // namespace qv::config
