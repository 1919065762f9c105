// The page side and the wire form of the IPC bridge: the per-process key, the
// script that gives the page `invoke` and `listen`, and how a request on the
// IPC scheme maps to a dispatcher request and a reply back to HTTP.
//
// A command travels as POST ipc://localhost/<command> with the header
// x-ipc-key; a JSON body (content type application/json) carries the named
// arguments, any other body is raw bytes. Replies: 200 with application/json or
// application/octet-stream, or 400 with the error text as text/plain. A request
// without the right key is refused with 403.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/invoke_handler.h"

namespace qv::shell {

inline constexpr std::string_view IPC_SCHEME = "ipc";
inline constexpr std::string_view IPC_ORIGIN = "ipc://localhost";
inline constexpr std::string_view IPC_KEY_HEADER = "x-ipc-key";
inline constexpr std::string_view APP_SCHEME = "app";
inline constexpr std::string_view APP_ORIGIN = "app://localhost";
// The global through which page scripts reach the native side.
inline constexpr std::string_view PAGE_BRIDGE_GLOBAL = "__QUORVANE_IPC__";
// The attribute that marks the page's drag region.
inline constexpr std::string_view DRAG_REGION_ATTRIBUTE = "data-drag-region";

// The largest piece of an export the page sends (`SAVE_PIECE` in the page's
// bridge): a `save_export_part` body beyond it is refused without reading it
// all, so a piece never holds the main thread for long.
inline constexpr std::size_t MAX_EXPORT_PIECE = std::size_t{2} << 20;

// How much of a request's body the bridge reads for a command: one byte more
// than a piece for `save_export_part` (enough to tell that it is too large),
// everything for the others.
std::size_t requestBodyLimit(std::string_view command);

// Z85 (ZeroMQ RFC 32) of bytes whose count is a multiple of four.
std::string z85Encode(std::string_view bytes);

// 16 random bytes from the operating system in Z85: 20 characters.
std::string newIpcKey();

// Compares the expected key with a request's header value in constant time.
bool ipcKeyMatches(std::string_view expected, const char* given) noexcept;

// The command named by the path of an IPC request ("/take_incoming"),
// percent-decoded; nothing for an empty name.
std::optional<std::string> commandFromPath(std::string_view path);

// Builds the dispatcher's request from what arrived on the scheme. A JSON body
// that does not parse gives an error text instead.
struct ParsedRequest {
  std::optional<IpcRequest> request;
  std::string error;
};
ParsedRequest parseIpcRequest(std::string command, std::string_view contentType, std::string body, Headers headers);

// The HTTP form of a reply.
struct HttpReply {
  unsigned status = 200;
  std::string contentType;
  std::string body;
};
HttpReply httpReply(const IpcReply& reply);

// The script injected at document start into the main window's page: defines
// the frozen global PAGE_BRIDGE_GLOBAL with
//   invoke(command, args?, {headers, signal, onProgress}?) -> Promise of the
//     JSON value, a Uint8Array for raw replies; rejects with the error text.
//     `args` that are an ArrayBuffer or a typed array travel as the raw body;
//     `signal` aborts the request; `onProgress` is called when the reply
//     begins and for each piece of a raw reply as it arrives.
//   listen(event, handler) -> Promise of a function that removes the listener.
// and the drag region's handler (DRAG_REGION_ATTRIBUTE).
std::string pageBridgeScript(std::string_view key);

// The script the shell evaluates in the page to deliver an event; `payload`
// is JSON text the shell wrote (never bytes the page sent), "null" for none.
std::string eventDispatchScript(std::string_view event, std::string_view payload = "null");

}  // namespace qv::shell
