#include "platform/ipc_bridge.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "lib/ipc_protocol.h"
#include "platform/gobject_ptr.h"
#include "platform/gtk_dialogs.h"
#include "platform/main_window.h"
#include "platform/scheme_request.h"

namespace qv::shell {

namespace {

// One request until its reply, finished on the main thread, once.
struct PendingReply {
  GObjectPtr<WebKitURISchemeRequest> request;
  ResponseHeaders headers;
  // Set by the first resolver call. Reading and setting it in one exchange means two threads
  // racing to reply still finish the request only once.
  std::atomic<bool> replied{false};

  PendingReply(WebKitURISchemeRequest* r, ResponseHeaders h)
      : request(GObjectPtr<WebKitURISchemeRequest>::retain(r)), headers(std::move(h)) {}
  // The last holder may be a dialog's thread; the request is released where
  // WebKit lives.
  ~PendingReply() {
    // The request is moved into the posted job, so the main thread drops the reference even when
    // this destructor runs on a dialog's thread.
    onMainThread([request = std::move(request)]() mutable { request.reset(); });
  }
};

Resolver resolverFor(std::shared_ptr<PendingReply> pending) {
  return [pending](IpcReply reply) {
    // exchange returns the previous value, so true means a reply already went out and this one is
    // dropped.
    if (pending->replied.exchange(true)) return;
    // The job captures pending, which keeps the request alive until the main thread runs it.
    onMainThread([pending, reply = std::move(reply)] {
      HttpReply http = httpReply(reply);
      finish(pending->request.get(), http.status, http.contentType, std::move(http.body), pending->headers);
    });
  };
}

}  // namespace

IpcBridge::IpcBridge(std::string key, CommandBodies commands, const MainWindow& window)
    : key_(std::move(key)), commands_(std::move(commands)), window_(window) {}

void IpcBridge::serve(WebKitURISchemeRequest* request) {
  const ResponseHeaders cors = {
      {"Access-Control-Allow-Origin", std::string(APP_ORIGIN)},
      {"Access-Control-Allow-Methods", "POST"},
      {"Access-Control-Allow-Headers",
       "content-type, x-ipc-key, x-file-name, x-export-id, x-piece-offset, x-export-size"},
      {"Cache-Control", "no-store"},
  };
  const std::string method = webkit_uri_scheme_request_get_http_method(request);
  // Preflight requests are answered with an empty 204 and the CORS headers before any key or
  // origin check.
  if (method == "OPTIONS") {
    finish(request, 204, "text/plain", "", cors);
    return;
  }
  const Headers headers = requestHeaders(request);
  const auto header = [&](std::string_view name) -> const char* {
    const auto found = headers.find(std::string(name));
    return found == headers.end() ? nullptr : found->second.c_str();
  };
  const char* origin = header("origin");
  // Only the main window's page, carrying this process's key, may call.
  WebKitWebView* mainView = window_.view();
  if (webkit_uri_scheme_request_get_web_view(request) != mainView || mainView == nullptr ||
      !ipcKeyMatches(key_, header(IPC_KEY_HEADER)) || (origin != nullptr && std::string_view(origin) != APP_ORIGIN)) {
    finish(request, 403, "text/plain; charset=utf-8", "forbidden", cors);
    return;
  }
  if (method != "POST") {
    finish(request, 405, "text/plain; charset=utf-8", "method not allowed", cors);
    return;
  }
  std::optional<std::string> command = commandFromPath(webkit_uri_scheme_request_get_path(request));
  const char* contentType = header("content-type");
  // A path that names no command gives an empty name, which is passed to both the body limit and
  // the parser.
  ParsedRequest parsed = parseIpcRequest(command.value_or(""), contentType != nullptr ? contentType : "",
                                         readBody(request, requestBodyLimit(command.value_or(""))), headers);
  if (!parsed.request) {
    finish(request, 400, "text/plain; charset=utf-8", parsed.error, cors);
    return;
  }
  // Exactly one reply goes back, even when a body fails unexpectedly.
  const Resolver resolve = resolverFor(std::make_shared<PendingReply>(request, cors));
  try {
    dispatch(std::move(*parsed.request), commands_, resolve);
  } catch (const std::exception& error) {
    // If dispatch throws, the error still becomes the reply; if a body had already replied, the
    // replied flag makes this call do nothing.
    resolve(IpcReply::error(error.what()));
  }
}

}  // namespace qv::shell
