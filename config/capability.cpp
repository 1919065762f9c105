#include "capability.h"

#include <algorithm>

#include "app_config.h"
#include "lib/utf8.h"

namespace qv::config {

namespace {

struct Module {
  std::string_view name;
  std::vector<std::string_view> commands;
};

// The framework's default core permissions (read-only window queries and the
// drag region's maximisation toggle among them) and the three added grants:
// starting a window drag, the open dialog and the URL opener.
const std::vector<Module>& grantedModules() {
  static const std::vector<Module> modules = {
      {"app",
       {"name", "version", "identifier", "bundle_type", "framework_version", "supports_multiple_windows",
        "register_listener", "remove_listener"}},
      {"event", {"listen", "unlisten", "emit", "emit_to"}},
      {"image", {"new", "from_bytes", "from_path", "rgba", "size"}},
      {"menu",
       {"new", "items", "get", "append", "prepend", "insert", "remove", "remove_at", "popup", "text", "set_text",
        "is_enabled", "set_enabled", "is_checked", "set_checked", "set_accelerator", "set_icon", "set_as_app_menu",
        "set_as_window_menu", "set_as_help_menu", "set_as_windows_menu", "create_default"}},
      {"path",
       {"resolve_directory", "resolve", "normalize", "join", "dirname", "basename", "extname", "is_absolute",
        "resolve_sidecar"}},
      {"resources", {"close"}},
      {"tray",
       {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_title", "set_tooltip", "set_visible",
        "set_icon_as_template", "set_temp_dir_path", "set_show_menu_on_left_click"}},
      {"webview", {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}},
      {"window",
       {"get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size", "outer_size",
        "is_fullscreen", "is_minimized", "is_maximized", "is_focused", "is_decorated", "is_resizable",
        "is_maximizable", "is_minimizable", "is_closable", "is_visible", "is_enabled", "is_always_on_top", "title",
        "theme", "current_monitor", "primary_monitor", "available_monitors", "monitor_from_point",
        "cursor_position", "activity_name", "scene_identifier", "internal_toggle_maximize",
        // added
        "start_dragging"}},
      // added
      {"dialog", {"open"}},
      {"opener", {"open_url"}},
  };
  return modules;
}

Capability build() {
  Capability capability;
  capability.windows = {std::string(MAIN_WINDOW_LABEL)};
  for (const Module& module : grantedModules()) {
    for (std::string_view command : module.commands) {
      capability.commands.push_back("plugin:" + std::string(module.name) + "|" + std::string(command));
    }
  }
  capability.openerAllow = {"https://" + std::string(PRODUCT_SITE_HOST) + "/*",
                            "https://" + std::string(WEB_APP_HOST) + "/*", "mailto:*"};
  return capability;
}

bool contains(const std::vector<std::string>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// A C0 control (line feed among them), DEL, or a C1 control in its UTF-8 form
// (U+0080 to U+009F): the system's handler may read such an address as more
// than one, or hand a mail program extra header lines.
bool hasControlCharacter(std::string_view url) {
  for (std::size_t i = 0; i < url.size(); ++i) {
    const auto byte = static_cast<unsigned char>(url[i]);
    if (byte < 0x20 || byte == 0x7f) return true;
    if (byte == 0xc2 && i + 1 < url.size()) {
      const auto next = static_cast<unsigned char>(url[i + 1]);
      if (next >= 0x80 && next <= 0x9f) return true;
    }
  }
  return false;
}

// A mail address that asks the mail program to attach a file ("attach" or
// "attachment" among its header fields, which some mail programs honour with
// a local path). Fields are split at "&", and also at ";" and a further "?",
// which lenient mail programs take as separators too.
bool asksForAttachment(std::string_view url) {
  if (shell::asciiLower(url.substr(0, 7)) != "mailto:") return false;
  const std::size_t query = url.find('?');
  if (query == std::string_view::npos) return false;
  std::string_view rest = url.substr(query + 1);
  while (true) {
    const std::size_t end = rest.find_first_of("&;?");
    const std::string_view field = rest.substr(0, end);
    // The field's name as a mail program reads it: percent-escapes decoded,
    // white space around it dropped, in any letter case.
    const std::string name =
        shell::asciiLower(shell::trimAsciiSpace(shell::percentDecode(field.substr(0, field.find('=')))));
    if (name == "attach" || name == "attachment") return true;
    if (end == std::string_view::npos) return false;
    rest = rest.substr(end + 1);
  }
}

}  // namespace

const Capability& mainWindowCapability() {
  static const Capability capability = build();
  return capability;
}

std::optional<std::string> checkCommand(const Capability& capability, std::string_view windowLabel, bool localPage,
                                        std::string_view command) {
  const bool granted = (localPage || !capability.localPagesOnly) && contains(capability.windows, windowLabel) &&
                       contains(capability.commands, command);
  if (granted) return std::nullopt;
  return "Command " + std::string(command) + " not allowed by ACL";
}

std::optional<std::string> checkOpenerUrl(const Capability& capability, std::string_view url) {
  const auto matches = [&](const std::string& pattern) { return globMatch(pattern, url); };
  const bool denied = std::any_of(capability.openerDeny.begin(), capability.openerDeny.end(), matches);
  const bool allowed = std::any_of(capability.openerAllow.begin(), capability.openerAllow.end(), matches);
  if (!denied && allowed && !hasControlCharacter(url) && !asksForAttachment(url)) return std::nullopt;
  return "Not allowed to open url " + std::string(url);
}

bool globMatch(std::string_view pattern, std::string_view text) {
  // Iterative matching with one remembered star: linear in practice, and no
  // recursion on hostile input.
  std::size_t p = 0, t = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace qv::config
