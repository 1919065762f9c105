/*
 * Tests the fixed menu description and the conversion of accelerators to GTK notation. The layout
 * test flattens each submenu into one line: items as "[id label accelerator]", separators as "|",
 * and any other entry kind by its id only.
 */
#include "lib/menu_bar.h"

#include <gtest/gtest.h>

namespace qv::shell {
namespace {

TEST(MenuBar, TheApplicationsItemsWhereTheyBelong) {
  std::vector<std::string> flat;
  for (const Submenu& submenu : menuBar()) {
    std::string line = submenu.label + ":";
    for (const MenuEntry& entry : submenu.entries) {
      if (entry.kind == MenuEntry::Kind::Separator) {
        line += " |";
      } else if (entry.kind == MenuEntry::Kind::Item) {
        // The accelerator part is left out when it is empty, as for the Help items.
        line += " [" + entry.id + " " + entry.label + (entry.accelerator.empty() ? "" : " " + entry.accelerator) + "]";
      } else {
        line += " " + entry.id;
      }
    }
    flat.push_back(line);
  }
  EXPECT_EQ(flat, (std::vector<std::string>{
                      "Quorvane: about | quit",
                      "File: [open_files Open Files\u2026 CmdOrCtrl+O] [import_folder Import Folder (Up to 500 "
                      "ERAs)\u2026 CmdOrCtrl+Shift+O] | close-window",
                      "Edit: undo redo | cut copy paste select-all",
                      "View: [demo Load Sample Data CmdOrCtrl+Shift+D] | fullscreen",
                      "Window: minimize maximize | close-window",
                      "Help: [docs Quorvane Docs] [security Security & Air-Gap Test] [updates Check for Updates\u2026]",
                  }));
  // The about entry is not an Item, so its label is missing from the flattened line and is checked
  // here.
  EXPECT_EQ(menuBar().front().entries.front().label, "About Quorvane");
}

// CmdOrCtrl becomes <Primary>, Shift becomes <Shift> and the key is lowercased. Plain key names
// and "" pass through unchanged.
TEST(MenuBar, AcceleratorsInGtkNotation) {
  EXPECT_EQ(gtkAccelerator("CmdOrCtrl+O"), "<Primary>o");
  EXPECT_EQ(gtkAccelerator("CmdOrCtrl+Shift+D"), "<Primary><Shift>d");
  EXPECT_EQ(gtkAccelerator("F11"), "F11");
  EXPECT_EQ(gtkAccelerator(""), "");
}

}  // namespace
}  // namespace qv::shell
