// Test builds only (the automation executable): what the windows draw, written
// to files for the window tests. The main window: the labels of the menu bar's
// items as they stand in the window's own widgets, and the bar's height (JSON).
// The About panel: its title and the size of its picture, and whether that is
// the compiled-in application icon (<path>.json), and a screenshot of the
// panel as the X server shows it (<path>.png).
#pragma once

#include <functional>
#include <string>

typedef struct _GtkWindow GtkWindow;

namespace qv::shell {

std::function<void(GtkWindow*)> makeWidgetProbe(std::string path);
std::function<void(GtkWindow*)> makeAboutProbe(std::string path);

}  // namespace qv::shell
