/*
 * Reads and writes the window-state JSON, and tests whether a saved window would still be on
 * screen. Parsing never throws: bad text, non-object entries and ill-typed members fall back to
 * the WindowState defaults.
 */
#include "lib/window_state.h"

#include <nlohmann/json.hpp>

namespace qv::shell {

namespace {

// A missing member leaves target untouched. An integer must be a JSON integer within int32 range,
// so 800.5, "800" and 3000000000 are all ignored.
template <class T>
void readMember(const nlohmann::json& object, const char* key, T& target) {
  const auto found = object.find(key);
  if (found == object.end()) return;
  if constexpr (std::is_same_v<T, bool>) {
    if (found->is_boolean()) target = found->get<bool>();
  } else {
    if (found->is_number_integer()) {
      const auto value = found->get<std::int64_t>();
      if (value >= INT32_MIN && value <= INT32_MAX) target = static_cast<T>(value);
    }
  }
}

// The sums are taken in 64 bits so x + width cannot overflow. The far edges are exclusive: a
// monitor at 0 with width 1920 holds x up to 1919.
bool contains(const Rect& area, std::int32_t x, std::int32_t y) {
  return x >= area.x && y >= area.y && x < static_cast<std::int64_t>(area.x) + area.width &&
         y < static_cast<std::int64_t>(area.y) + area.height;
}

}  // namespace

WindowStates parseWindowStates(std::string_view text) {
  WindowStates states;
  // With exceptions off, bad text parses to a discarded value, which is not an object, so no
  // windows are read.
  const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
  if (!root.is_object()) return states;
  for (const auto& [label, value] : root.items()) {
    if (!value.is_object()) continue;
    WindowState state;
    readMember(value, "width", state.width);
    readMember(value, "height", state.height);
    readMember(value, "x", state.x);
    readMember(value, "y", state.y);
    readMember(value, "prev_x", state.prev_x);
    readMember(value, "prev_y", state.prev_y);
    readMember(value, "maximized", state.maximized);
    readMember(value, "visible", state.visible);
    readMember(value, "decorated", state.decorated);
    readMember(value, "fullscreen", state.fullscreen);
    states.emplace(label, state);
  }
  return states;
}

std::string serializeWindowStates(const WindowStates& states) {
  // ordered_json keeps members in the written order and the map yields labels sorted, so the same
  // states always give the same text.
  nlohmann::ordered_json root = nlohmann::ordered_json::object();
  for (const auto& [label, s] : states) {
    root[label] = {{"width", s.width},         {"height", s.height},       {"x", s.x},
                   {"y", s.y},                 {"prev_x", s.prev_x},       {"prev_y", s.prev_y},
                   {"maximized", s.maximized}, {"visible", s.visible},     {"decorated", s.decorated},
                   {"fullscreen", s.fullscreen}};
  }
  return root.dump();
}

bool cornerOnMonitor(const Rect& window, const std::vector<Rect>& monitors) {
  // The last pixel inside the window: x 100 and width 800 give a right edge of 899.
  const std::int32_t right = window.x + window.width - 1;
  const std::int32_t bottom = window.y + window.height - 1;
  for (const Rect& monitor : monitors) {
    if (contains(monitor, window.x, window.y) || contains(monitor, right, window.y) ||
        contains(monitor, window.x, bottom) || contains(monitor, right, bottom)) {
      return true;
    }
  }
  return false;
}

}  // namespace qv::shell
