#include "capability.h"

#include <algorithm>
#include <iterator>
#include <utility>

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

// Unicode's control characters (Cc: C0, DEL and C1), format characters (Cf:
// direction overrides such as U+202E, zero-width characters, the byte-order
// mark, tags ...), and the line and paragraph separators (Zl U+2028, Zp
// U+2029), as ranges of code points. The system's handler may read an address
// holding one as more than one address, hand a mail program extra header
// lines, or show the user another address than the one it opens.
constexpr std::pair<char32_t, char32_t> kControlOrFormat[] = {
    {0x0000, 0x001F},   {0x007F, 0x009F},   {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},
    {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
    {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},
    {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
};

// An address holding such a character, or bytes that are not UTF-8 at all
// (which a handler could read as any character).
bool hasControlOrFormatCharacter(std::string_view url) {
  const std::optional<std::u32string> codePoints = shell::utf8CodePoints(url);
  if (!codePoints) return true;
  return std::any_of(codePoints->begin(), codePoints->end(), [](char32_t c) {
    return std::any_of(std::begin(kControlOrFormat), std::end(kControlOrFormat),
                       [c](const auto& range) { return c >= range.first && c <= range.second; });
  });
}

// A mail address that could make a mail program write header lines of its
// own: a header field other than to, cc, bcc, subject and body (mail programs
// honour other fields in ways of their own, "attach" with a local path among
// them), or a line break in the address or in a to, cc, bcc or subject value
// (a mail program that builds the message from the fields would start a new
// header line there; only the body may hold line breaks). Fields are split at
// "&", and also at ";" and a further "?", which lenient mail programs take as
// separators too; names and values are read as a mail program may read them,
// percent-escapes decoded and names in any letter case, so
// "attach%3D/etc/passwd" (a name of its own once decoded) and "attach%00"
// count as other fields, and "%0D%0A" in a subject as a line break. Empty
// fields (a trailing "&") are nothing.
bool hasUnsafeMailField(std::string_view url) {
  if (shell::asciiLower(url.substr(0, 7)) != "mailto:") return false;
  const auto breaksLine = [](std::string_view encoded) {
    return shell::percentDecode(encoded).find_first_of("\r\n") != std::string::npos;
  };
  const std::size_t query = url.find('?');
  if (breaksLine(url.substr(7, query == std::string_view::npos ? std::string_view::npos : query - 7))) return true;
  if (query == std::string_view::npos) return false;
  std::string_view rest = url.substr(query + 1);
  while (true) {
    const std::size_t end = rest.find_first_of("&;?");
    const std::string_view field = rest.substr(0, end);
    const std::size_t equals = field.find('=');
    const std::string name = shell::asciiLower(shell::percentDecode(field.substr(0, equals)));
    if (!field.empty() && name != "to" && name != "cc" && name != "bcc" && name != "subject" && name != "body")
      return true;
    if (name != "body" && equals != std::string_view::npos && breaksLine(field.substr(equals + 1))) return true;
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
  if (!denied && allowed && !hasControlOrFormatCharacter(url) && !hasUnsafeMailField(url)) return std::nullopt;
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
