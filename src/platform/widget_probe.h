// Test builds only (the automation executable): what the main window draws,
// written as JSON to a file for the window tests: the labels of the menu bar's
// items as they stand in the window's own widgets, and the bar's height.
#pragma once

#include <functional>
#include <string>

typedef struct _GtkWindow GtkWindow;

namespace qv::shell {

std::function<void(GtkWindow*)> makeWidgetProbe(std::string path);

}  // namespace qv::shell
