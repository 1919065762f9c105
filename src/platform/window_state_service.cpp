/*
 * Loads a saved map of per-label window states when constructed, applies a label's entry to each
 * window passed to restore, and keeps a live copy of that window's state until save writes the
 * merged map back. restore makes a Followed entry in followed_ and hands its address to four GTK
 * signal handlers. The entry must therefore stay where it is, which std::map nodes do across later
 * insertions. The configure and window-state handlers track size, position and the maximized and
 * full-screen flags. Delete-event and save take visibility and decoration through snapshot, and
 * destroy clears the window pointer. The constructor's flags choose which fields restore applies
 * and which save writes.
 */
#include "platform/window_state_service.h"

#include <glib/gstdio.h>

#include <algorithm>
#include <vector>

namespace qv::shell {

WindowStateService::WindowStateService(std::string filePath, std::uint32_t flags)
    : path_(std::move(filePath)), flags_(flags) {
  g_autofree gchar* text = nullptr;
  gsize length = 0;
  // A missing or unreadable file leaves saved_ empty, so every window keeps its own defaults; the
  // error itself is dropped.
  if (g_file_get_contents(path_.c_str(), &text, &length, nullptr)) {
    saved_ = parseWindowStates(std::string_view(text, length));
  }
}

void WindowStateService::restore(GtkWindow* window, const std::string& label) {
  // operator[] creates the entry on first use; a second restore under the same label reuses it and
  // points it at the new window.
  Followed& followed = followed_[label];
  followed.service = this;
  followed.window = window;
  int width = 0;
  int height = 0;
  gtk_window_get_default_size(window, &width, &height);
  followed.state.width = width;
  followed.state.height = height;
  followed.state.decorated = gtk_window_get_decorated(window);

  const auto saved = saved_.find(label);
  if (saved != saved_.end()) {
    const WindowState& state = saved->second;
    // A zero or negative saved size counts as absent, so the window's own default size stays.
    if ((flags_ & SIZE) && state.width > 0 && state.height > 0) {
      gtk_window_set_default_size(window, state.width, state.height);
      followed.state.width = state.width;
      followed.state.height = state.height;
    }
    if (flags_ & POSITION) {
      std::vector<Rect> monitors;
      GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
      for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        GdkRectangle area;
        gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &area);
        monitors.push_back(Rect{area.x, area.y, area.width, area.height});
      }
      // The saved corner is tested against the monitors connected now, with the size just chosen;
      // when cornerOnMonitor rejects it, the window keeps its default placement and the saved
      // position is not carried over.
      if (cornerOnMonitor(Rect{state.x, state.y, followed.state.width, followed.state.height}, monitors)) {
        gtk_window_set_position(window, GTK_WIN_POS_NONE);
        gtk_window_move(window, state.x, state.y);
        followed.state.x = state.x;
        followed.state.y = state.y;
        followed.state.prev_x = state.prev_x;
        followed.state.prev_y = state.prev_y;
      }
    }
    if (flags_ & DECORATIONS) gtk_window_set_decorated(window, state.decorated);
    if ((flags_ & MAXIMIZED) && state.maximized) gtk_window_maximize(window);
    if ((flags_ & FULLSCREEN) && state.fullscreen) gtk_window_fullscreen(window);
  }

  // &followed is the address of a map node, which stays valid while followed_ holds the entry,
  // that is, for the service's lifetime.
  g_signal_connect(window, "configure-event", G_CALLBACK(onConfigure), &followed);
  g_signal_connect(window, "window-state-event", G_CALLBACK(onWindowState), &followed);
  g_signal_connect(window, "delete-event", G_CALLBACK(onDelete), &followed);
  g_signal_connect(window, "destroy", G_CALLBACK(onDestroy), &followed);
}

gboolean WindowStateService::onConfigure(GtkWidget*, GdkEventConfigure*, Followed* followed) {
  WindowState& state = followed->state;
  // A maximized or full-screen window keeps the size and place it had before.
  if (!state.maximized && !state.fullscreen) {
    int width = 0;
    int height = 0;
    gtk_window_get_size(followed->window, &width, &height);
    state.width = width;
    state.height = height;
    int x = 0;
    int y = 0;
    gtk_window_get_position(followed->window, &x, &y);
    // prev_x and prev_y keep the position before the latest move. For example, a window at (10,20)
    // that is moved to (30,40) records prev (10,20). Configure events at an unchanged spot leave
    // both pairs as they are.
    if (x != state.x || y != state.y) {
      state.prev_x = state.x;
      state.prev_y = state.y;
      state.x = x;
      state.y = y;
    }
  }
  return FALSE;
}

gboolean WindowStateService::onWindowState(GtkWidget*, GdkEventWindowState* event, Followed* followed) {
  followed->state.maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  followed->state.fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  return FALSE;
}

void WindowStateService::snapshot(Followed& followed) {
  // After destroy the widget is gone, so the values taken at delete-event are the ones saved.
  if (followed.window == nullptr) return;
  followed.state.visible = gtk_widget_get_visible(GTK_WIDGET(followed.window));
  followed.state.decorated = gtk_window_get_decorated(followed.window);
}

// A closing window is still shown: its state is taken before it goes.
gboolean WindowStateService::onDelete(GtkWidget*, GdkEvent*, Followed* followed) {
  snapshot(*followed);
  return FALSE;
}

void WindowStateService::onDestroy(GtkWidget*, Followed* followed) { followed->window = nullptr; }

void WindowStateService::save() {
  // Starting from the loaded map keeps the entries of labels not restored in this run, and fields
  // excluded by the flags keep their loaded values.
  WindowStates states = saved_;
  for (auto& [label, followed] : followed_) {
    snapshot(followed);
    WindowState& target = states[label];
    const WindowState& now = followed.state;
    if (flags_ & SIZE) {
      target.width = now.width;
      target.height = now.height;
    }
    if (flags_ & POSITION) {
      target.x = now.x;
      target.y = now.y;
      target.prev_x = now.prev_x;
      target.prev_y = now.prev_y;
    }
    if (flags_ & MAXIMIZED) target.maximized = now.maximized;
    if (flags_ & VISIBLE) target.visible = now.visible;
    if (flags_ & DECORATIONS) target.decorated = now.decorated;
    if (flags_ & FULLSCREEN) target.fullscreen = now.fullscreen;
  }
  g_autofree gchar* folder = g_path_get_dirname(path_.c_str());
  g_mkdir_with_parents(folder, 0700);
  const std::string text = serializeWindowStates(states);
  g_file_set_contents(path_.c_str(), text.data(), static_cast<gssize>(text.size()), nullptr);
}

}  // namespace qv::shell
