/*
 * Builds the menu bar as plain data and converts accelerator strings to GTK's notation.
 * Application items carry their id. Standard items come from predefined, which fills the label and
 * keys from a fixed table keyed by kind. Separator entries are default MenuEntry values. menuBar
 * assembles the submenus in display order and names the first after the product; AppMenu::install
 * later passes each accelerator through gtkAccelerator.
 */
#include "lib/menu_bar.h"

#include "app_config.h"
#include "lib/utf8.h"

namespace qv::shell {

namespace {

MenuEntry item(std::string id, std::string label, std::string accelerator = {}) {
  return {MenuEntry::Kind::Item, std::move(id), std::move(label), std::move(accelerator)};
}

// The standard items with this platform's usual labels and keys.
MenuEntry predefined(std::string kind) {
  static const struct {
    std::string_view kind, label, accelerator;
  } standard[] = {
      {"quit", "Quit", "CmdOrCtrl+Q"},          {"close-window", "Close Window", "CmdOrCtrl+W"},
      {"undo", "Undo", "CmdOrCtrl+Z"},          {"redo", "Redo", "CmdOrCtrl+Shift+Z"},
      {"cut", "Cut", "CmdOrCtrl+X"},            {"copy", "Copy", "CmdOrCtrl+C"},
      {"paste", "Paste", "CmdOrCtrl+V"},        {"select-all", "Select All", "CmdOrCtrl+A"},
      {"fullscreen", "Full Screen", "F11"},     {"minimize", "Minimize", "CmdOrCtrl+M"},
      {"maximize", "Maximize", ""},
  };
  for (const auto& s : standard) {
    if (s.kind == kind) return {MenuEntry::Kind::Predefined, kind, std::string(s.label), std::string(s.accelerator)};
  }
  // A kind missing from the table, such as "about", gets an empty label and no key; menuBar sets
  // the About label itself.
  return {MenuEntry::Kind::Predefined, kind, {}, {}};
}

// A default MenuEntry has Kind::Separator and empty strings, so it serves as the separator.
MenuEntry separator() { return {}; }

}  // namespace

std::vector<Submenu> menuBar() {
  const std::string product(config::PRODUCT_NAME);
  MenuEntry about = predefined("about");
  about.label = "About " + product;
  return {
      {product, {about, separator(), predefined("quit")}},
      {"File",
       {item("open_files", "Open Files\u2026", "CmdOrCtrl+O"),
        item("import_folder", "Import Folder (Up to 500 ERAs)\u2026", "CmdOrCtrl+Shift+O"), separator(),
        predefined("close-window")}},
      {"Edit",
       {predefined("undo"), predefined("redo"), separator(), predefined("cut"), predefined("copy"),
        predefined("paste"), predefined("select-all")}},
      {"View", {item("demo", "Load Sample Data", "CmdOrCtrl+Shift+D"), separator(), predefined("fullscreen")}},
      {"Window", {predefined("minimize"), predefined("maximize"), separator(), predefined("close-window")}},
      {"Help",
       {item("docs", product + " Docs"), item("security", "Security & Air-Gap Test"),
        item("updates", "Check for Updates\u2026")}},
  };
}

std::string gtkAccelerator(std::string_view accelerator) {
  std::string out;
  while (!accelerator.empty()) {
    // Searching from index 1 keeps a key that is itself "+": "CmdOrCtrl++" splits into "CmdOrCtrl"
    // and "+", giving "<Primary>+".
    const std::size_t plus = accelerator.find('+', 1);
    const std::string_view part = accelerator.substr(0, plus);
    accelerator = plus == std::string_view::npos ? std::string_view() : accelerator.substr(plus + 1);
    // Whatever follows the last "+" is the key. Single characters are lower-cased, so "O" becomes
    // "o", while "F11" stays "F11".
    if (accelerator.empty()) {
      // The key itself: letters in lower case, named keys as they are.
      out += part.size() == 1 ? asciiLower(part) : std::string(part);
    } else if (part == "CmdOrCtrl" || part == "CommandOrControl" || part == "Ctrl" || part == "Control") {
      out += "<Primary>";
    } else {
      out += "<" + std::string(part) + ">";
    }
  }
  return out;
}

}  // namespace qv::shell
