// The dispatcher of the page's commands. The IPC bridge hands it one request
// (a command name, named JSON arguments or raw bytes, and headers); it matches
// the application's nine commands, reads their arguments with the bridge's
// argument-error texts, runs the command's body on the calling thread and sends
// exactly one reply through the resolver.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace qv::shell {

using Headers = std::map<std::string, std::string>;  // names in lower case

struct IpcRequest {
  std::string command;
  bool rawBody = false;   // true: `bytes` holds the body; false: `args` does
  nlohmann::json args = nlohmann::json::object();
  std::string bytes;
  Headers headers;
};

struct IpcReply {
  enum class Kind { Json, Bytes, Error };
  Kind kind = Kind::Json;
  std::string data;  // JSON text, raw bytes, or the error text

  static IpcReply json(std::string text) { return {Kind::Json, std::move(text)}; }
  static IpcReply null() { return {Kind::Json, "null"}; }
  static IpcReply bytes(std::string data) { return {Kind::Bytes, std::move(data)}; }
  static IpcReply error(std::string text) { return {Kind::Error, std::move(text)}; }
  bool operator==(const IpcReply&) const = default;
};

using Resolver = std::function<void(IpcReply)>;

// The bodies of the commands, installed by the application. A command whose
// body is not installed is not recognised.
struct CommandBodies {
  std::function<IpcReply()> takeIncoming;
  std::function<IpcReply(const std::string& path)> readIncoming;
  // A path read before, read again (after the page replaced its engine).
  std::function<IpcReply(const std::string& path)> rereadIncoming;
  std::function<IpcReply()> watchGet;
  std::function<IpcReply(const std::optional<std::string>& path)> watchSet;
  // These two do their synchronous part; the dispatcher then replies null.
  std::function<void()> openFilesDialog;
  std::function<void()> importFolderDialog;
  // Both take a raw body.
  std::function<IpcReply(std::string bytes, const Headers& headers)> saveExport;
  std::function<IpcReply(std::string bytes, const Headers& headers)> saveExportPart;
  // Commands of the framework's services ("plugin:<service>|<command>") that
  // the capability grants: returns false for one the shell does not provide.
  // It may reply later, from any thread.
  std::function<bool(const IpcRequest& request, const Resolver& resolve)> serviceCommand;
};

// An argument that cannot be read; its message is the bridge's text.
struct ArgumentError {
  std::string message;
};

// Reads a string argument as the bridge does; `optional` arguments accept null
// or absence. Throws ArgumentError.
std::optional<std::string> stringArgument(const IpcRequest& request, std::string_view key, bool optional);

// Handles the request when it names one of the commands: reads the arguments,
// runs the body and replies, then returns true. Returns false, sending
// nothing, for any other name.
// The request's raw body is moved into the command's body.
bool invokeHandler(IpcRequest&& request, const CommandBodies& bodies, const Resolver& resolve);

// The bridge's whole answer to a request from the main window's page. A
// service's command ("plugin:...") runs only when the window's capability
// grants it ("Command {name} not allowed by ACL" otherwise); any other name
// goes to the handler. "Command {name} not found" when nobody took it.
void dispatch(IpcRequest request, const CommandBodies& bodies, const Resolver& resolve);

// The JSON reader's name for a value's kind in its type message, such as
// "integer `5`" or "string \"x\"".
std::string unexpectedValue(const nlohmann::json& value);

}  // namespace qv::shell
