#include "platform/widget_probe.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app_icon.h"

namespace qv::shell {

namespace {

// The first menu bar among the widget's descendants, internal children
// included (an application window holds its menu bar as one).
GtkWidget* findMenuBar(GtkWidget* widget) {
  if (GTK_IS_MENU_BAR(widget)) return widget;
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  GtkWidget* found = nullptr;
  gtk_container_forall(GTK_CONTAINER(widget), +[](GtkWidget* child, gpointer data) {
    auto** result = static_cast<GtkWidget**>(data);
    if (!*result) *result = findMenuBar(child);
  }, &found);
  return found;
}

// Writes the text beside the path and renames it into place, so a test never
// reads half a file.
void writeWhole(const std::string& path, const std::string& text) {
  std::ofstream(path + ".part") << text;
  std::rename((path + ".part").c_str(), path.c_str());
}

// True when the picture holds exactly the compiled-in About icon's pixels.
bool isAboutIcon(GdkPixbuf* picture) {
  const int size = qv::config::ABOUT_ICON_SIZE;
  if (gdk_pixbuf_get_width(picture) != size || gdk_pixbuf_get_height(picture) != size ||
      gdk_pixbuf_get_n_channels(picture) != 4) {
    return false;
  }
  const auto expected = qv::config::aboutIconPixels();
  const guint8* pixels = gdk_pixbuf_read_pixels(picture);
  const int stride = gdk_pixbuf_get_rowstride(picture);
  for (int y = 0; y < size; ++y) {
    if (!std::equal(pixels + y * stride, pixels + y * stride + size * 4, expected.begin() + y * size * 4)) return false;
  }
  return true;
}

}  // namespace

std::function<void(GtkWindow*)> makeAboutProbe(std::string path) {
  return [path = std::move(path)](GtkWindow* window) {
    nlohmann::json out = {{"title", gtk_window_get_title(window) ? gtk_window_get_title(window) : ""},
                          {"logo", nullptr}};
    if (GdkPixbuf* logo = gtk_about_dialog_get_logo(GTK_ABOUT_DIALOG(window))) {
      out["logo"] = {{"width", gdk_pixbuf_get_width(logo)},
                     {"height", gdk_pixbuf_get_height(logo)},
                     {"isApplicationIcon", isAboutIcon(logo)}};
    }
    // The panel's pixels as the X server holds them.
    GdkWindow* drawn = gtk_widget_get_window(GTK_WIDGET(window));
    gdk_display_sync(gdk_window_get_display(drawn));
    g_autoptr(GdkPixbuf) shot =
        gdk_pixbuf_get_from_window(drawn, 0, 0, gdk_window_get_width(drawn), gdk_window_get_height(drawn));
    if (shot != nullptr) gdk_pixbuf_save(shot, (path + ".png").c_str(), "png", nullptr, nullptr);
    writeWhole(path + ".json", out.dump());
  };
}

std::function<void(GtkWindow*)> makeWidgetProbe(std::string path) {
  return [path = std::move(path)](GtkWindow* window) {
    nlohmann::json out = {{"menuBar", nullptr}};
    if (GtkWidget* bar = findMenuBar(GTK_WIDGET(window)); bar && gtk_widget_get_mapped(bar)) {
      nlohmann::json labels = nlohmann::json::array();
      g_autoptr(GList) items = gtk_container_get_children(GTK_CONTAINER(bar));
      for (GList* item = items; item; item = item->next) {
        if (GTK_IS_MENU_ITEM(item->data) && gtk_widget_get_mapped(GTK_WIDGET(item->data)))
          labels.push_back(gtk_menu_item_get_label(GTK_MENU_ITEM(item->data)));
      }
      out["menuBar"] = labels;
      out["height"] = gtk_widget_get_allocated_height(bar);
    }
    writeWhole(path, out.dump());
  };
}

}  // namespace qv::shell
