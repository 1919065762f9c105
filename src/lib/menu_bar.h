// The native menu bar as data: submenus, their entries in order, labels and
// accelerators in the framework's notation ("CmdOrCtrl" is Control here). The
// GTK layer turns it into the application menu; the application's own items
// carry their id, the standard items a predefined kind whose action the shell
// performs. The macOS items without meaning here (Services, Hide, Hide Others,
// Show All) are left out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv::shell {

// The event the "Load Sample Data" item emits to the page.
inline constexpr std::string_view LOAD_DEMO_EVENT = "quorvane://load-demo";

struct MenuEntry {
  enum class Kind { Item, Predefined, Separator };
  Kind kind = Kind::Separator;
  // Item: the application id; Predefined: the kind ("about", "quit",
  // "close-window", "undo", "redo", "cut", "copy", "paste", "select-all",
  // "fullscreen", "minimize", "maximize").
  std::string id;
  std::string label;
  std::string accelerator;
};

struct Submenu {
  std::string label;
  std::vector<MenuEntry> entries;
};

// The whole menu bar: "Quorvane", "File", "Edit", "View", "Window", "Help".
std::vector<Submenu> menuBar();

// An accelerator in GTK's notation ("CmdOrCtrl+Shift+O" gives
// "<Primary><Shift>o"); empty for an empty one.
std::string gtkAccelerator(std::string_view accelerator);

}  // namespace qv::shell
