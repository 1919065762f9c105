/*
 * Routes one page request to the application's command bodies and sends its reply through the
 * resolver. dispatch decides first: a "plugin:" name goes through the main window's capability
 * check and then to serviceCommand, and any other name goes to invokeHandler. invokeHandler maps
 * the name to a Command, requires that command's body to be installed, reads the arguments with
 * stringArgument, and runs the body on the calling thread. Argument problems travel as
 * ArgumentError and become error replies, and unexpectedValue and floatText build the type names
 * in those texts. A name nobody takes gets the reply "Command <name> not found".
 */
#include "lib/invoke_handler.h"

#include <cmath>
#include <cstdio>

#include "app_config.h"
#include "capability.h"

namespace qv::shell {

namespace {

// One enumerator for each std::function in CommandBodies, other than serviceCommand.
enum class Command { TakeIncoming, ReadIncoming, RereadIncoming, WatchGet, WatchSet, OpenFilesDialog, ImportFolderDialog,
                     SaveExport, SaveExportPart };

// Exact, case-sensitive match; the length picks the candidates first.
std::optional<Command> matchCommand(std::string_view name) {
  // The length narrows the candidates before any string comparison. For example, "watch_set" has 9
  // bytes and is compared only with the two 9-byte names, and a length not listed goes straight to
  // nullopt.
  switch (name.size()) {
    case 9:
      if (name == "watch_get") return Command::WatchGet;
      if (name == "watch_set") return Command::WatchSet;
      break;
    case 11:
      if (name == "save_export") return Command::SaveExport;
      break;
    case 13:
      if (name == "take_incoming") return Command::TakeIncoming;
      if (name == "read_incoming") return Command::ReadIncoming;
      break;
    case 15:
      if (name == "reread_incoming") return Command::RereadIncoming;
      break;
    case 16:
      if (name == "save_export_part") return Command::SaveExportPart;
      break;
    case 17:
      if (name == "open_files_dialog") return Command::OpenFilesDialog;
      break;
    case 20:
      if (name == "import_folder_dialog") return Command::ImportFolderDialog;
      break;
    default:
      break;
  }
  return std::nullopt;
}

// A command whose std::function is empty counts as unknown, so its name falls through to
// dispatch's "not found" reply.
bool installed(Command command, const CommandBodies& bodies) {
  switch (command) {
    case Command::TakeIncoming: return static_cast<bool>(bodies.takeIncoming);
    case Command::ReadIncoming: return static_cast<bool>(bodies.readIncoming);
    case Command::RereadIncoming: return static_cast<bool>(bodies.rereadIncoming);
    case Command::WatchGet: return static_cast<bool>(bodies.watchGet);
    case Command::WatchSet: return static_cast<bool>(bodies.watchSet);
    case Command::OpenFilesDialog: return static_cast<bool>(bodies.openFilesDialog);
    case Command::ImportFolderDialog: return static_cast<bool>(bodies.importFolderDialog);
    case Command::SaveExport: return static_cast<bool>(bodies.saveExport);
    case Command::SaveExportPart: return static_cast<bool>(bodies.saveExportPart);
  }
  // Reached only for a value outside the enumerators.
  return false;
}

// With key "path" and command "read_incoming", the text starts "invalid args `path` for command
// `read_incoming`: " and the detail follows.
std::string argumentError(std::string_view command, std::string_view key, std::string_view detail) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(detail);
}

}  // namespace

// The checks run in this order: a raw body fails even for an optional key; non-object args count
// as an absent key; a string is returned; null is accepted only when optional. For example,
// {"path":5} throws a detail of "invalid type: integer `5`, expected a string".
std::optional<std::string> stringArgument(const IpcRequest& request, std::string_view key, bool optional) {
  const std::string& command = request.command;
  if (request.rawBody) {
    throw ArgumentError{argumentError(command, key,
                                      "command " + command + " expected a value for key " + std::string(key) +
                                          " but the IPC call used a bytes payload")};
  }
  const nlohmann::json* value = nullptr;
  if (request.args.is_object()) {
    const auto found = request.args.find(key);
    if (found != request.args.end()) value = &*found;
  }
  if (value == nullptr) {
    if (optional) return std::nullopt;
    throw ArgumentError{
        argumentError(command, key, "command " + command + " missing required key " + std::string(key))};
  }
  if (value->is_string()) return value->get<std::string>();
  if (optional && value->is_null()) return std::nullopt;
  throw ArgumentError{argumentError(command, key, "invalid type: " + unexpectedValue(*value) + ", expected a string")};
}

namespace {

// Finite whole values below 1e16 in magnitude keep a ".0", so 3.0 prints as "3.0" and not "3".
// Anything else, such as 2.5, takes the JSON library's own number text.
std::string floatText(double value) {
  if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e16) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    return buffer;
  }
  return nlohmann::json(value).dump();
}

}  // namespace

// Strings go through dump, so they appear quoted and escaped, such as string "x". Arrays and
// objects are named by their kind only, with no contents.
std::string unexpectedValue(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case nlohmann::json::value_t::number_float: return "floating point `" + floatText(value.get<double>()) + "`";
    case nlohmann::json::value_t::string: return "string " + value.dump();
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::object: return "map";
    // Covers the JSON kinds not listed above, such as binary and discarded values.
    default: return "value";
  }
}

// Returns false without calling resolve for an unknown or uninstalled name. Only ArgumentError is
// caught here; other exceptions from a body leave this function.
bool invokeHandler(IpcRequest&& request, const CommandBodies& bodies, const Resolver& resolve) {
  const std::optional<Command> command = matchCommand(request.command);
  if (!command || !installed(*command, bodies)) return false;
  try {
    switch (*command) {
      case Command::TakeIncoming:
        resolve(bodies.takeIncoming());
        break;
      case Command::ReadIncoming:
      case Command::RereadIncoming: {
        // With optional false, a missing value throws instead of returning nullopt, so the
        // dereference always has a value.
        const std::string path = *stringArgument(request, "path", false);
        // Both commands read the path the same way and differ only in which body receives it.
        resolve((*command == Command::ReadIncoming ? bodies.readIncoming : bodies.rereadIncoming)(path));
        break;
      }
      case Command::WatchGet:
        resolve(bodies.watchGet());
        break;
      case Command::WatchSet: {
        // An absent key and a JSON null both reach watchSet as nullopt.
        const std::optional<std::string> path = stringArgument(request, "path", true);
        resolve(bodies.watchSet(path));
        break;
      }
      case Command::OpenFilesDialog:
        // These bodies return nothing. The null reply is sent only after the synchronous part
        // returns, and an ArgumentError thrown from it replies with the error instead.
        bodies.openFilesDialog();
        resolve(IpcReply::null());
        break;
      case Command::ImportFolderDialog:
        bodies.importFolderDialog();
        resolve(IpcReply::null());
        break;
      case Command::SaveExport:
      case Command::SaveExportPart:
        // A save sent as JSON still counts as handled (true), but it gets an error reply and its
        // body never runs.
        if (!request.rawBody) {
          resolve(IpcReply::error("expected raw binary export payload"));
          break;
        }
        // The body is moved out, so request.bytes must not be read after this call.
        resolve((*command == Command::SaveExport ? bodies.saveExport : bodies.saveExportPart)(std::move(request.bytes),
                                                                                              request.headers));
        break;
    }
  } catch (const ArgumentError& error) {
    resolve(IpcReply::error(error.message));
  }
  return true;
}

void dispatch(IpcRequest request, const CommandBodies& bodies, const Resolver& resolve) {
  // The name is copied because request may be moved into invokeHandler, and the "not found" text
  // still needs it.
  const std::string command = request.command;
  // rfind with position 0 tests only for a prefix at the start.
  if (request.command.rfind("plugin:", 0) == 0) {
    const std::optional<std::string> refused = config::checkCommand(
        config::mainWindowCapability(), config::MAIN_WINDOW_LABEL, true, request.command);
    // A refusal replies with the checker's text and stops. The service body never sees the
    // request.
    if (refused) return resolve(IpcReply::error(*refused));
    try {
      // An empty serviceCommand, or one returning false, falls through to "not found". When it
      // returns true, the reply is its own and may come later.
      if (bodies.serviceCommand && bodies.serviceCommand(request, resolve)) return;
    } catch (const ArgumentError& error) {
      return resolve(IpcReply::error(error.message));
    }
  } else if (invokeHandler(std::move(request), bodies, resolve)) {
    return;
  }
  resolve(IpcReply::error("Command " + command + " not found"));
}

}  // namespace qv::shell
