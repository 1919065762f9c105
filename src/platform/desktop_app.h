// The desktop application on GTK 3 and WebKitGTK, from process start to the
// end of the event loop: one GtkApplication (single instance over D-Bus, files
// opened with it) that assembles the web context (web_context.h), the menu bar
// (app_menu.h), the window "main" hosting the embedded front end
// (main_window.h), the page's commands over the IPC bridge (ipc_bridge.h) and
// the window-state service.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/dialogs.h"

typedef struct _GtkWindow GtkWindow;

namespace qv::shell {

// What only the automation build (window tests) sets; the shipped executable
// keeps the defaults.
struct ShellOptions {
  // Lets WebKitWebDriver drive the main view.
  bool automation = false;
  // Dialogs answered by the test instead of GTK's; none: GTK's.
  std::shared_ptr<Dialogs> dialogs;
  // Update feeds and downloads over plain http to the loopback address.
  bool allowLoopbackHttp = false;
  // An "updater" entry (test key and local feed) in place of the configured one.
  std::optional<nlohmann::json> updaterSettings;
  // Called once the main window is drawn on the screen (the window tests read
  // its widgets).
  std::function<void(GtkWindow*)> onMainWindowDrawn;
  // Called once an About panel the menu opened is drawn on the screen.
  std::function<void(GtkWindow*)> onAboutDrawn;
};

// Process start to the end of the event loop; returns the loop's exit code.
// Stops the process with its fatal messages when the configuration or the
// application cannot be built.
int run(int argc, char** argv, ShellOptions options);

}  // namespace qv::shell
