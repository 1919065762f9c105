// The framework's service commands that the page of the main window uses and
// the capability grants: the URL opener (within its scope), the open dialog
// for files or folders, and the drag region's window drag and maximisation
// toggle. Their arguments are read here; the GTK layer does the rest.
#pragma once

#include <functional>
#include <string>

#include "lib/dialogs.h"
#include "lib/invoke_handler.h"

namespace qv::shell {

struct ServiceHost {
  // Opens an address already checked against the opener's scope.
  std::function<void(const std::string& url)> openUrl;
  std::function<void(FileDialogRequest, std::function<void(FileDialogAnswer)>)> pickFiles;
  std::function<void()> startDragging;
  std::function<void()> toggleMaximize;
};

// Runs one service command:
//   plugin:opener|open_url {url}         -> null; "Not allowed to open url <url>"
//                                           outside the scope
//   plugin:dialog|open {options?}        -> the chosen path, a list of paths
//     options: directory, multiple,         (multiple) or null (cancelled);
//     title, filters [{name, extensions}]   replied when the user answers
//   plugin:window|start_dragging         -> null
//   plugin:window|internal_toggle_maximize -> null
// Returns false for any other command. Throws ArgumentError for bad arguments.
bool serviceCommand(const IpcRequest& request, const ServiceHost& host, const Resolver& resolve);

}  // namespace qv::shell
