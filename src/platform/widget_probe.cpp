#include "platform/widget_probe.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <fstream>

#include <nlohmann/json.hpp>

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

}  // namespace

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
    std::ofstream(path + ".part") << out.dump();
    std::rename((path + ".part").c_str(), path.c_str());
  };
}

}  // namespace qv::shell
