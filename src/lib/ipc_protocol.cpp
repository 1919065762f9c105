#include "lib/ipc_protocol.h"

#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

#include "lib/utf8.h"

namespace qv::shell {

namespace {

constexpr std::string_view kZ85Alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

std::string jsonString(std::string_view text) { return nlohmann::json(std::string(text)).dump(); }

}  // namespace

std::string z85Encode(std::string_view bytes) {
  if (bytes.size() % 4 != 0) throw std::invalid_argument("Z85 needs a multiple of four bytes");
  std::string out;
  out.reserve(bytes.size() / 4 * 5);
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < 4; ++k) value = value * 256 + static_cast<unsigned char>(bytes[i + k]);
    char group[5];
    for (int k = 4; k >= 0; --k) {
      group[k] = kZ85Alphabet[value % 85];
      value /= 85;
    }
    out.append(group, 5);
  }
  return out;
}

std::string newIpcKey() {
  std::array<char, 16> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("no random bytes from the operating system");
    }
    filled += static_cast<std::size_t>(got);
  }
  return z85Encode(std::string_view(bytes.data(), bytes.size()));
}

bool ipcKeyMatches(std::string_view expected, const char* given) noexcept {
  if (given == nullptr) return false;
  const std::string_view actual(given);
  if (actual.size() != expected.size() || expected.empty()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    difference |= static_cast<unsigned char>(expected[i] ^ actual[i]);
  }
  return difference == 0;
}

std::optional<std::string> commandFromPath(std::string_view path) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  std::string name = percentDecode(path);
  if (name.empty()) return std::nullopt;
  return name;
}

ParsedRequest parseIpcRequest(std::string command, std::string_view contentType, std::string body, Headers headers) {
  IpcRequest request;
  request.command = std::move(command);
  request.headers = std::move(headers);
  const std::string_view mediaType = contentType.substr(0, contentType.find(';'));
  if (mediaType == "application/json") {
    if (!body.empty()) {
      request.args = nlohmann::json::parse(body, nullptr, false);
      if (request.args.is_discarded()) return {std::nullopt, "invalid JSON arguments"};
    }
  } else {
    request.rawBody = true;
    request.bytes = std::move(body);
  }
  return {std::move(request), {}};
}

HttpReply httpReply(const IpcReply& reply) {
  switch (reply.kind) {
    case IpcReply::Kind::Json: return {200, "application/json", reply.data};
    case IpcReply::Kind::Bytes: return {200, "application/octet-stream", reply.data};
    case IpcReply::Kind::Error: break;
  }
  return {400, "text/plain; charset=utf-8", reply.data};
}

std::string pageBridgeScript(std::string_view key) {
  std::string script = R"JS((() => {
  'use strict';
  const key = @KEY@;
  const origin = @ORIGIN@;
  const listeners = new Map();
  const invoke = async (command, args = {}, options = {}) => {
    const raw = args instanceof ArrayBuffer || ArrayBuffer.isView(args);
    const headers = new Headers(options.headers || {});
    headers.set('x-ipc-key', key);
    headers.set('content-type', raw ? 'application/octet-stream' : 'application/json');
    const response = await fetch(origin + '/' + encodeURIComponent(command), {
      method: 'POST',
      headers,
      body: raw ? args : JSON.stringify(args === undefined ? {} : args),
    });
    if (!response.ok) throw await response.text();
    const type = response.headers.get('content-type') || '';
    if (type.startsWith('application/json')) return response.json();
    return new Uint8Array(await response.arrayBuffer());
  };
  const listen = async (event, handler) => {
    if (!listeners.has(event)) listeners.set(event, new Set());
    const entry = (payload) => handler({ event, payload });
    listeners.get(event).add(entry);
    return () => { listeners.get(event)?.delete(entry); };
  };
  const dispatch = (event, payload) => {
    for (const entry of [...(listeners.get(event) || [])]) {
      try { entry(payload); } catch (error) { console.error(error); }
    }
  };
  Object.defineProperty(window, @GLOBAL@, {
    value: Object.freeze({ invoke, listen, dispatch }),
    configurable: false,
    enumerable: false,
    writable: false,
  });
})();
)JS";
  const auto replace = [&](std::string_view marker, const std::string& value) {
    script.replace(script.find(marker), marker.size(), value);
  };
  replace("@KEY@", jsonString(key));
  replace("@ORIGIN@", jsonString(IPC_ORIGIN));
  replace("@GLOBAL@", jsonString(PAGE_BRIDGE_GLOBAL));
  return script;
}

std::string eventDispatchScript(std::string_view event) {
  const std::string global = jsonString(PAGE_BRIDGE_GLOBAL);
  return "window[" + global + "] && window[" + global + "].dispatch(" + jsonString(event) + ", null);";
}

}  // namespace qv::shell
