/*
 * Dispatches the main window's service commands by name. Each branch reads its arguments, calls
 * one ServiceHost function and answers through the resolver, either at once or, for the file
 * dialog, from the host's callback. openDialogRequest turns the loose options object into a
 * FileDialogRequest, and invalid formats the argument error it throws.
 */
#include "lib/service_commands.h"

#include "capability.h"
#include "lib/utf8.h"

namespace qv::shell {

namespace {

std::string invalid(const IpcRequest& request, std::string_view key, std::string_view expected) {
  return "invalid args `" + std::string(key) + "` for command `" + request.command +
         "`: invalid type: " + unexpectedValue(request.args.at(std::string(key))) + ", expected " +
         std::string(expected);
}

FileDialogRequest openDialogRequest(const IpcRequest& request) {
  FileDialogRequest dialog;
  // Raw bodies, non-object arguments, and absent or null options all give the request's defaults
  // rather than an error.
  if (request.rawBody || !request.args.is_object() || !request.args.contains("options") ||
      request.args["options"].is_null()) {
    return dialog;
  }
  const nlohmann::json& options = request.args["options"];
  if (!options.is_object()) throw ArgumentError{invalid(request, "options", "struct OpenDialogOptions")};
  // Only a JSON true sets a flag; the string "true" or the number 1 counts as false.
  const auto flag = [&](const char* key) { return options.contains(key) && options[key].is_boolean() && options[key].get<bool>(); };
  dialog.kind = flag("directory") ? FileDialogRequest::Kind::Folder : FileDialogRequest::Kind::Open;
  dialog.multiple = flag("multiple");
  if (options.contains("title") && options["title"].is_string()) dialog.title = options["title"].get<std::string>();
  // Only the first filter is used. Its non-string extensions are dropped and the rest lower-cased,
  // so ["CSV", 5] gives ["csv"]. A filter left with no extensions is not set.
  if (options.contains("filters") && options["filters"].is_array() && !options["filters"].empty()) {
    const nlohmann::json& first = options["filters"].front();
    if (first.is_object() && first.contains("extensions") && first["extensions"].is_array()) {
      FileFilter filter;
      if (first.contains("name") && first["name"].is_string()) filter.name = first["name"].get<std::string>();
      for (const nlohmann::json& extension : first["extensions"]) {
        if (extension.is_string()) filter.extensions.push_back(asciiLower(extension.get<std::string>()));
      }
      if (!filter.extensions.empty()) dialog.filter = std::move(filter);
    }
  }
  return dialog;
}

}  // namespace

bool serviceCommand(const IpcRequest& request, const ServiceHost& host, const Resolver& resolve) {
  const std::string& command = request.command;
  if (command == "plugin:opener|open_url") {
    const std::string url = *stringArgument(request, "url", false);
    if (auto refused = config::checkOpenerUrl(config::mainWindowCapability(), url)) {
      resolve(IpcReply::error(*refused));
    } else {
      host.openUrl(url);
      resolve(IpcReply::null());
    }
    return true;
  }
  if (command == "plugin:dialog|open") {
    FileDialogRequest dialog = openDialogRequest(request);
    // Read before the move below, since the callback needs it after dialog is handed to the host.
    const bool many = dialog.multiple;
    host.pickFiles(std::move(dialog), [resolve, many](FileDialogAnswer answer) {
      if (!answer || answer->empty()) return resolve(IpcReply::null());
      nlohmann::json paths = nlohmann::json::array();
      // Paths are bytes; utf8Lossy makes each one valid text for the JSON reply.
      for (const std::string& path : *answer) paths.push_back(utf8Lossy(path));
      resolve(IpcReply::json(many ? paths.dump() : paths.front().dump()));
    });
    return true;
  }
  if (command == "plugin:window|start_dragging") {
    host.startDragging();
    resolve(IpcReply::null());
    return true;
  }
  if (command == "plugin:window|internal_toggle_maximize") {
    host.toggleMaximize();
    resolve(IpcReply::null());
    return true;
  }
  return false;
}

}  // namespace qv::shell
