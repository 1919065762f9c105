// The menu bar (lib/menu_bar.h) as the application menu on GTK, and what its
// items do. Every entry is an application action ("app.open-files") with its
// accelerator. The application's own items reach the application through
// MenuHost; the standard items act on GTK and WebKit here: Quit ends the
// application, the Edit items run the page's editing commands, the window items
// act on the active window (else the main window), About shows GTK's About
// panel with the application's icon.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app_config.h"
#include "platform/main_window.h"

namespace qv::shell {

// What the application's own items reach.
struct MenuHost {
  std::function<void(const std::string& url)> openUrl;
  std::function<void(std::string_view event)> emit;
  // Starts a manual update check on a thread of its own.
  std::function<void()> checkForUpdatesNow;
  std::function<void()> openFilesDialog;
  std::function<void()> importFolderDialog;
};

class AppMenu {
 public:
  // `context` and `window` outlive the menu; `onAboutDrawn`, when set, is
  // called once an About panel the menu opened is drawn.
  AppMenu(const config::AppContext& context, MainWindow& window, MenuHost host,
          std::function<void(GtkWindow*)> onAboutDrawn);
  AppMenu(const AppMenu&) = delete;
  AppMenu& operator=(const AppMenu&) = delete;

  // Sets the whole menu bar as the application's menu; nothing, or the error
  // that stops the start. GTK 3 draws an application window's menu bar only
  // when the application has one as the window is realised: this comes before
  // the first window.
  std::optional<std::string> install(GtkApplication* application);

 private:
  void onMenuEvent(const std::string& id);
  void onStandardItem(const std::string& kind);
  void showAbout();

  const config::AppContext& context_;
  MainWindow& window_;
  MenuHost host_;
  std::function<void(GtkWindow*)> onAboutDrawn_;
  GtkApplication* application_ = nullptr;
};

}  // namespace qv::shell
