// The application's windows on GTK: each window of the configuration is a
// GtkApplicationWindow holding one WebKitWebView that shows the window's page
// of the app:// scheme, with the page bridge injected at document start. The
// window labelled "main" is the main window, which the page's commands, the
// menu's items and the events reach until it is destroyed.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app_config.h"
#include "lib/page_loss.h"
#include "platform/window_state_service.h"

namespace qv::shell {

// Calls `then` once, after the window's next frame is on the screen.
void whenDrawn(GtkWindow* window, std::function<void(GtkWindow*)> then);

class MainWindow {
 public:
  // `automation` lets WebKitWebDriver close its browsing context through the
  // view; `onDrawn`, when set, is called once the main window's first frame is
  // drawn; `onPageLoss` is called on the main thread when the main window's web
  // process ended on its own (the page does not answer until `reload`).
  // `windowState` outlives the windows.
  MainWindow(WindowStateService& windowState, bool automation, std::function<void(GtkWindow*)> onDrawn,
             std::function<void(PageLoss)> onPageLoss);
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Creates the window of `config` with its saved state restored and shows it
  // when the configuration says so. `icon` (DEFAULT_ICON_SIZE squared, RGBA; any
  // other size gives no icon) outlives the window; `bridgeScript` is the page
  // bridge with this process's IPC key.
  void create(GtkApplication* application, WebKitWebContext* webContext, const config::WindowConfig& config,
              const std::vector<std::uint8_t>& icon, const std::string& bridgeScript);

  // The main window and its view; null before it exists and after it is gone.
  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_; }

  // Brings the main window to the front, restored from an icon.
  void present();
  // Starts moving the main window with the pointer (the page's drag region).
  void startDragging();
  void toggleMaximize();
  // Loads the main window's page again (in a new web process after a loss).
  void reload();

  // Delivers an event to the main window's page, with its payload as JSON
  // text; callable from any thread. A page that is not there (yet) misses it.
  void emit(std::string_view event, std::string_view payload = "null");

 private:
  WindowStateService& windowState_;
  bool automation_;
  std::function<void(GtkWindow*)> onDrawn_;
  std::function<void(PageLoss)> onPageLoss_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
};

}  // namespace qv::shell
