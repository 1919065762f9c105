/*
 * Builds both ends of the page's IPC channel. newIpcKey draws 16 random bytes and z85Encode turns
 * them into 20 characters. pageBridgeScript embeds that key in the page script, which sends it as
 * x-ipc-key, and ipcKeyMatches later checks the header against it. On the native side,
 * commandFromPath and parseIpcRequest turn an incoming scheme request into an IpcRequest for the
 * dispatcher, and httpReply turns its IpcReply back into a status, content type and body.
 * eventDispatchScript reaches the same page global to deliver events.
 */
#include "lib/ipc_protocol.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>

#include "lib/utf8.h"

namespace qv::shell {

namespace {

constexpr std::string_view kZ85Alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

// Dumping a JSON string gives a quoted and escaped literal, which the scripts below splice in as a
// JavaScript string.
std::string jsonString(std::string_view text) { return nlohmann::json(std::string(text)).dump(); }

}  // namespace

// Each 4-byte group is read big-endian into 32 bits and written as five base-85 digits, most
// significant first. For example, bytes 00 00 00 01 give value 1, which becomes the alphabet's
// characters for 0,0,0,0,1.
std::string z85Encode(std::string_view bytes) {
  // Z85 has no padding, so partial groups are rejected rather than encoded.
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

// getrandom may fill fewer bytes than asked, so the loop keeps requesting until all 16 are filled.
// An EINTR retries and any other error throws. 16 bytes encode to 20 characters.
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

// Every position is XORed and ORed into difference, so the loop covers the whole key whatever byte
// differs. A null or different-length header, or an empty expected key, never matches.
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

// MAX_EXPORT_PIECE is 2 << 20 = 2097152, so a save_export_part body is read up to 2097153 bytes.
// Every other command gets no limit.
std::size_t requestBodyLimit(std::string_view command) {
  return command == "save_export_part" ? MAX_EXPORT_PIECE + 1 : SIZE_MAX;
}

// Every leading slash is stripped before decoding, so "//take_incoming" names take_incoming, and
// "/" alone gives nothing.
std::optional<std::string> commandFromPath(std::string_view path) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  std::string name = percentDecode(path);
  if (name.empty()) return std::nullopt;
  return name;
}

// Only the media type before any ';' is compared, and case-sensitively, so "application/json;
// charset=utf-8" counts as JSON. An empty JSON body keeps args as the empty object. Any other type
// makes the body raw bytes.
ParsedRequest parseIpcRequest(std::string command, std::string_view contentType, std::string body, Headers headers) {
  IpcRequest request;
  request.command = std::move(command);
  request.headers = std::move(headers);
  const std::string_view mediaType = contentType.substr(0, contentType.find(';'));
  if (mediaType == "application/json") {
    if (!body.empty()) {
      // The parser is called without exceptions, so a malformed body comes back as a discarded
      // value instead of throwing.
      request.args = nlohmann::json::parse(body, nullptr, false);
      if (request.args.is_discarded()) return {std::nullopt, "invalid JSON arguments"};
    }
  } else {
    request.rawBody = true;
    request.bytes = std::move(body);
  }
  return {std::move(request), {}};
}

// Error replies become 400 carrying their text as UTF-8 plain text, and both success kinds become
// 200.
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
      signal: options.signal,
    });
    const progress = typeof options.onProgress === 'function' ? options.onProgress : null;
    if (progress) progress();
    if (!response.ok) throw await response.text();
    const type = response.headers.get('content-type') || '';
    if (type.startsWith('application/json')) return response.json();
    if (!progress || !response.body) return new Uint8Array(await response.arrayBuffer());
    // Read in the pieces WebKit hands over, telling the caller of each.
    const reader = response.body.getReader();
    const size = Number(response.headers.get('content-length'));
    let bytes = new Uint8Array(Number.isSafeInteger(size) && size > 0 ? size : 65536);
    let filled = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      if (filled + value.byteLength > bytes.byteLength) {
        const grown = new Uint8Array(Math.max(filled + value.byteLength, 2 * bytes.byteLength));
        grown.set(bytes.subarray(0, filled));
        bytes = grown;
      }
      bytes.set(value, filled);
      filled += value.byteLength;
      progress();
    }
    return filled === bytes.byteLength ? bytes : bytes.slice(0, filled);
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

  // The drag region: a press of the left button on an element marked with
  // data-drag-region drags the window, a double click toggles maximisation.
  // The mark holds for the element itself (only a press directly on it), for
  // its whole subtree ("deep"), or excludes a subtree ("false"). Walking up
  // from the pressed element, an unmarked control or an excluded element ends
  // the walk without a drag; the first marked element decides.
  const roles = new Set(['button', 'link', 'menuitem', 'menuitemcheckbox', 'menuitemradio', 'tab', 'checkbox',
    'radio', 'switch', 'option', 'textbox', 'searchbox', 'combobox', 'slider', 'spinbutton']);
  const controls = new Set(['a', 'button', 'input', 'select', 'textarea', 'label', 'summary', 'option']);
  const isControl = (element) =>
    controls.has(element.localName) || element.isContentEditable || element.hasAttribute('tabindex') ||
    roles.has(element.getAttribute('role'));
  const inDragRegion = (target) => {
    for (let element = target; element instanceof Element; element = element.parentElement) {
      const mark = element.getAttribute(@DRAG@);
      if (mark === 'false') return false;
      if (mark !== null) return mark === 'deep' || element === target;
      if (isControl(element)) return false;
    }
    return false;
  };
  document.addEventListener('mousedown', (event) => {
    if (event.button !== 0 || !inDragRegion(event.target)) return;
    event.preventDefault();
    const command = event.detail === 2 ? 'plugin:window|internal_toggle_maximize' : 'plugin:window|start_dragging';
    invoke(command).catch(() => {});
  }, true);
})();
)JS";
  // Each call replaces the first occurrence of its marker.
  const auto replace = [&](std::string_view marker, const std::string& value) {
    script.replace(script.find(marker), marker.size(), value);
  };
  // Every value is inserted as a quoted JSON string, so the script sees string literals and not
  // bare code.
  replace("@KEY@", jsonString(key));
  replace("@ORIGIN@", jsonString(IPC_ORIGIN));
  replace("@GLOBAL@", jsonString(PAGE_BRIDGE_GLOBAL));
  replace("@DRAG@", jsonString(DRAG_REGION_ATTRIBUTE));
  return script;
}

// The guard skips delivery when the bridge global is absent. The payload is spliced in unquoted,
// so it must already be a JavaScript expression, such as JSON text.
std::string eventDispatchScript(std::string_view event, std::string_view payload) {
  const std::string global = jsonString(PAGE_BRIDGE_GLOBAL);
  return "window[" + global + "] && window[" + global + "].dispatch(" + jsonString(event) + ", " +
         std::string(payload) + ");";
}

}  // namespace qv::shell
