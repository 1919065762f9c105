// The desktop application on GTK 3 and WebKitGTK: one GtkApplication (single
// instance over D-Bus, files opened with it), the window "main" hosting the
// embedded front end on the app:// scheme, the IPC bridge on the ipc://
// scheme, events into the page, and the window-state service.
#pragma once

#include <string>
#include <vector>

namespace qv::shell {

struct ShellOptions {
  // Lets WebKitWebDriver drive the main view (test builds only).
  bool automation = false;
};

// Process start to the end of the event loop; returns the loop's exit code.
// Stops the process with its fatal messages when the configuration or the
// application cannot be built.
int run(int argc, char** argv, ShellOptions options);

}  // namespace qv::shell
