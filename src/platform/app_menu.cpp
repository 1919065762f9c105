/*
 * Installs the menu bar data as a GTK application menu and performs its items. install turns each
 * entry into an application action named from its id, groups entries into sections at separators
 * and registers accelerators. Activating an application item calls onMenuEvent, which forwards it
 * to the MenuHost. A predefined kind goes to onStandardItem, which runs editing commands on the
 * web view or acts on a window. showAbout builds the About panel and, when a callback is set,
 * hands the drawn panel to it.
 */
#include "platform/app_menu.h"

#include <webkit2/webkit2.h>

#include <cstdint>
#include <map>
#include <span>
#include <utility>

#include "app_icon.h"
#include "lib/menu_bar.h"

namespace qv::shell {

namespace {

// Action names allow letters, digits, "-" and ".": "open_files" is "open-files".
std::string actionName(std::string_view id) {
  std::string name(id);
  for (char& c : name) {
    if (c == '_') c = '-';
  }
  return name;
}

// A pixbuf over compiled-in RGBA pixels, which it never writes to.
GdkPixbuf* compiledInPixbuf(std::span<const std::uint8_t> rgba, int size) {
  // g_bytes_new_static copies nothing, so the pixels must outlive the pixbuf; compiled-in data
  // does. Rows are size * 4 bytes of 8-bit RGBA with alpha.
  g_autoptr(GBytes) bytes = g_bytes_new_static(rgba.data(), rgba.size());
  return gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, size, size, size * 4);
}

}  // namespace

AppMenu::AppMenu(const config::AppContext& context, MainWindow& window, MenuHost host,
                 std::function<void(GtkWindow*)> onAboutDrawn)
    : context_(context), window_(window), host_(std::move(host)), onAboutDrawn_(std::move(onAboutDrawn)) {}

std::optional<std::string> AppMenu::install(GtkApplication* application) {
  // Kept for the action callbacks, which quit the application and find its active window through
  // it.
  application_ = application;
  g_autoptr(GMenu) bar = g_menu_new();
  // Keyed by detailed action name, so an item listed twice, like close-window in File and Window,
  // sets one accelerator.
  std::map<std::string, std::string> accelerators;  // action name to accelerator
  for (const Submenu& submenu : menuBar()) {
    g_autoptr(GMenu) menu = g_menu_new();
    // Separators divide the entries into sections; an empty section is left out.
    auto entry = submenu.entries.begin();
    while (entry != submenu.entries.end()) {
      g_autoptr(GMenu) section = g_menu_new();
      for (; entry != submenu.entries.end() && entry->kind != MenuEntry::Kind::Separator; ++entry) {
        const std::string name = actionName(entry->id);
        // An item in two submenus shares one action; the lookup creates it only the first time.
        if (!g_action_map_lookup_action(G_ACTION_MAP(application_), name.c_str())) {
          g_autoptr(GSimpleAction) action = g_simple_action_new(name.c_str(), nullptr);
          struct Target {
            AppMenu* menu;
            std::string id;
            bool standard;
          };
          // Each connection owns a heap Target with the entry's id, freed by the destroy notify
          // when the handler is disconnected. The unary plus turns the lambdas into plain function
          // pointers for GLib.
          g_signal_connect_data(
              action, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, Target* target) {
                if (target->standard) {
                  target->menu->onStandardItem(target->id);
                } else {
                  target->menu->onMenuEvent(target->id);
                }
              }),
              new Target{this, entry->id, entry->kind == MenuEntry::Kind::Predefined},
              +[](gpointer data, GClosure*) { delete static_cast<Target*>(data); }, GConnectFlags(0));
          g_action_map_add_action(G_ACTION_MAP(application_), G_ACTION(action));
        }
        const std::string detailed = "app." + name;
        g_menu_append(section, entry->label.c_str(), detailed.c_str());
        if (!entry->accelerator.empty()) accelerators[detailed] = gtkAccelerator(entry->accelerator);
      }
      // Two separators in a row, or one at either end of a submenu, produce such empty sections.
      if (g_menu_model_get_n_items(G_MENU_MODEL(section)) > 0) {
        g_menu_append_section(menu, nullptr, G_MENU_MODEL(section));
      }
      if (entry != submenu.entries.end()) ++entry;  // the separator
    }
    g_menu_append_submenu(bar, submenu.label.c_str(), G_MENU_MODEL(menu));
  }
  // Accelerators are set only after every menu is built, once per action.
  for (const auto& [action, accelerator] : accelerators) {
    const char* keys[] = {accelerator.c_str(), nullptr};
    gtk_application_set_accels_for_action(application_, action.c_str(), keys);
  }
  gtk_application_set_menubar(application_, G_MENU_MODEL(bar));
  // No step here reports failure, so the answer is always empty.
  return std::nullopt;
}

// Application ids map to host calls, with the help pages as paths under the product site; ids not
// listed do nothing.
void AppMenu::onMenuEvent(const std::string& id) {
  const std::string site(config::PRODUCT_SITE_URL);
  if (id == "docs") {
    host_.openUrl(site + "/docs");
  } else if (id == "security") {
    host_.openUrl(site + "/security");
  } else if (id == "demo") {
    host_.emit(LOAD_DEMO_EVENT);
  } else if (id == "updates") {
    host_.checkForUpdatesNow();
  } else if (id == "open_files") {
    host_.openFilesDialog();
  } else if (id == "import_folder") {
    host_.importFolderDialog();
  }
}

void AppMenu::onStandardItem(const std::string& kind) {
  if (kind == "about") return showAbout();
  if (kind == "quit") return g_application_quit(G_APPLICATION(application_));
  static const std::map<std::string, const char*> editing = {
      {"undo", WEBKIT_EDITING_COMMAND_UNDO}, {"redo", WEBKIT_EDITING_COMMAND_REDO},
      {"cut", WEBKIT_EDITING_COMMAND_CUT},   {"copy", WEBKIT_EDITING_COMMAND_COPY},
      {"paste", WEBKIT_EDITING_COMMAND_PASTE}, {"select-all", WEBKIT_EDITING_COMMAND_SELECT_ALL},
  };
  if (const auto command = editing.find(kind); command != editing.end()) {
    // Editing commands go to the web view, and do nothing before it exists.
    if (window_.view() != nullptr) webkit_web_view_execute_editing_command(window_.view(), command->second);
    return;
  }
  // Window actions prefer the active window and fall back to the main one.
  GtkWindow* window = gtk_application_get_active_window(application_);
  if (window == nullptr) window = window_.window();
  if (window == nullptr) return;
  if (kind == "close-window") {
    gtk_window_close(window);
  } else if (kind == "minimize") {
    gtk_window_iconify(window);
  } else if (kind == "maximize") {
    gtk_window_is_maximized(window) ? gtk_window_unmaximize(window) : gtk_window_maximize(window);
  } else if (kind == "fullscreen") {
    // Full screen is read from the GdkWindow state. Before the window has one it counts as not
    // full screen, and the item enters full screen.
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    const bool full = gdk != nullptr && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    full ? gtk_window_unfullscreen(window) : gtk_window_fullscreen(window);
  }
}

void AppMenu::showAbout() {
  const std::string version = context_.package.version.text();
  // The application's icon, the picture the desktop shows (without a logo GTK
  // draws its missing-image glyph).
  g_autoptr(GdkPixbuf) logo = compiledInPixbuf(config::aboutIconPixels(), config::ABOUT_ICON_SIZE);
  // The logo pixbuf is released when this scope ends; the dialog holds its own reference through
  // the property.
  gtk_show_about_dialog(window_.window(), "program-name", context_.productName.c_str(), "version", version.c_str(),
                        "comments", "Local 835/837 reconciliation. 0 bytes of ePHI uploaded.", "website",
                        std::string(config::PRODUCT_SITE_URL).c_str(), "website-label",
                        std::string(config::PRODUCT_SITE_HOST).c_str(), "title",
                        ("About " + context_.productName).c_str(), "logo", logo, nullptr);
  if (onAboutDrawn_) {
    // The panel GTK has just shown (it keeps one per parent window).
    g_autoptr(GList) windows = gtk_window_list_toplevels();
    // The first mapped About dialog among the toplevels is taken as the one just shown.
    for (GList* item = windows; item != nullptr; item = item->next) {
      if (!GTK_IS_ABOUT_DIALOG(item->data) || !gtk_widget_get_mapped(GTK_WIDGET(item->data))) continue;
      whenDrawn(GTK_WINDOW(item->data), onAboutDrawn_);
      break;
    }
  }
}

}  // namespace qv::shell
