// The window-state file: one JSON object per window label with the window's
// size, position, previous position and its maximized, visible, decorated and
// full-screen states. The flags choose which kinds are saved and restored.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qv::shell {

inline constexpr std::string_view WINDOW_STATE_FILE = ".window-state.json";

enum StateFlags : std::uint32_t {
  SIZE = 1,
  POSITION = 2,
  MAXIMIZED = 4,
  VISIBLE = 8,
  DECORATIONS = 16,
  FULLSCREEN = 32,
};
inline constexpr std::uint32_t ALL_STATE_FLAGS = 63;

struct WindowState {
  std::int32_t width = 0;  // inner size
  std::int32_t height = 0;
  std::int32_t x = 0;  // outer position
  std::int32_t y = 0;
  std::int32_t prev_x = 0;  // the position before the last move
  std::int32_t prev_y = 0;
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;

  bool operator==(const WindowState&) const = default;
};

using WindowStates = std::map<std::string, WindowState>;

// Reads the file's text; a window entry that is not an object is skipped and a
// missing or ill-typed member keeps its default. Text that is not JSON gives no
// windows.
WindowStates parseWindowStates(std::string_view text);
std::string serializeWindowStates(const WindowStates& states);

struct Rect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// True when one of the four corners of the window (at x, y with the given
// size) lies on one of the monitors.
bool cornerOnMonitor(const Rect& window, const std::vector<Rect>& monitors);

}  // namespace qv::shell
