// Saves and restores the windows' size, position and states in the
// window-state file of the application data folder. A window's state is
// restored when it is created and followed while it lives; the file is written
// when the application exits.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <map>
#include <string>

#include "lib/window_state.h"

namespace qv::shell {

class WindowStateService {
 public:
  WindowStateService(std::string filePath, std::uint32_t flags);
  WindowStateService(const WindowStateService&) = delete;
  WindowStateService& operator=(const WindowStateService&) = delete;

  // Applies the saved state of `label` to a window not yet shown, and follows
  // the window from now on. A window saved as hidden is not hidden again: the
  // window's own settings decide whether it is shown and focused.
  void restore(GtkWindow* window, const std::string& label);

  // Writes the state of every window followed (and keeps the saved entries of
  // other windows). Failures are ignored.
  void save();

 private:
  struct Followed {
    WindowStateService* service = nullptr;
    GtkWindow* window = nullptr;
    WindowState state;
  };

  static gboolean onConfigure(GtkWidget* widget, GdkEventConfigure* event, Followed* followed);
  static gboolean onWindowState(GtkWidget* widget, GdkEventWindowState* event, Followed* followed);
  static gboolean onDelete(GtkWidget* widget, GdkEvent* event, Followed* followed);
  static void onDestroy(GtkWidget* widget, Followed* followed);
  static void snapshot(Followed& followed);

  std::string path_;
  std::uint32_t flags_;
  WindowStates saved_;
  std::map<std::string, Followed> followed_;
};

}  // namespace qv::shell
