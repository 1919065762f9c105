// The update check: asks the release feed whether a newer release exists,
// asks the user before installing it, downloads it, verifies its Ed25519
// signature before anything is written, installs it in place of the running
// executable and restarts. A manual check reports every outcome; the automatic
// one speaks only when an update is available. Without a configured public key
// a manual check opens the download page instead.
//
// The updater's settings are the "updater" entry of the plugin settings:
//   pubkey          the minisign public key (text, or base64 of it); required
//   endpoints       feed addresses, tried in order; "{{current_version}}",
//                   "{{target}}" and "{{arch}}" are filled in
//   headers         extra request headers (object of strings)
//   timeout         seconds per request (default 30)
//   proxy           proxy address
//   allowDowngrades any release that differs from the running one is offered
// The feed answers 204 when there is nothing new, or 200 with JSON: version,
// notes (optional), url and signature (minisign text or its base64), either at
// the top level or under platforms["linux-<arch>"].
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/dialogs.h"

namespace qv::shell {

inline constexpr std::chrono::seconds UPDATE_CHECK_DELAY{15};
inline constexpr std::uint64_t MAX_FEED_SIZE = 1 << 20;
inline constexpr std::uint64_t MAX_UPDATE_SIZE = 256ull << 20;

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string url;
  HttpHeaders headers;
  long timeoutSeconds = 30;
  std::string proxy;
  std::uint64_t maxBytes = 0;   // the transport fails a longer body
  bool allowLoopbackHttp = false;
};

struct HttpResponse {
  long status = 0;
  std::optional<std::string> contentLength;  // the header's text, when present
  std::string body;
};

struct HttpOutcome {
  std::optional<HttpResponse> response;
  std::string error;  // when there is no response
};

class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  virtual HttpOutcome get(const HttpRequest& request) = 0;
};

struct UpdaterSettings {
  std::string pubkey;
  std::vector<std::string> endpoints;
  HttpHeaders headers;
  long timeoutSeconds = 30;
  std::string proxy;
  bool allowDowngrades = false;
};

struct Release {
  std::string version;
  std::optional<std::string> notes;
  std::string url;
  std::string signature;
};

// What the check needs from the application.
class UpdateHost {
 public:
  virtual ~UpdateHost() = default;
  virtual const nlohmann::json& plugins() = 0;
  virtual std::string runningVersion() = 0;
  // Plain http to the loopback address is accepted (test builds only).
  virtual bool allowLoopbackHttp() = 0;
  virtual HttpTransport& http() = 0;
  virtual Dialogs& dialogs() = 0;
  // Opens the address in the default browser; failures are ignored.
  virtual void openUrl(const std::string& url) = 0;
  // Installs the verified release; nothing on success, else the error's text.
  virtual std::optional<std::string> install(std::string_view bytes) = 0;
  // Ends the event loop so the installed release starts; does not come back in
  // the application.
  virtual void restart() = 0;
};

// Whether an address may be fetched: https, or with `allowLoopbackHttp` also
// http to 127.0.0.1, localhost or [::1].
bool allowedUpdateUrl(std::string_view url, bool allowLoopbackHttp);

// The updater from the plugin settings, or the reason it cannot be built.
struct UpdaterBuild {
  std::optional<UpdaterSettings> settings;
  std::string error;
};
UpdaterBuild buildUpdater(const nlohmann::json& plugins, bool allowLoopbackHttp);

// The release in a feed reply of status 200, or the reason it is not one.
struct FeedRelease {
  std::optional<Release> release;
  std::string error;
};
FeedRelease parseRelease(std::string_view body);

// The dialogs' texts.
std::string downloadHint();
std::string failureMessage(std::string_view error);  // the error, a blank line, the hint
std::string upToDateMessage(std::string_view version);
std::string updateAvailableMessage(std::string_view offered, std::string_view running,
                                   const std::optional<std::string>& notes);

// The check itself; returns when it has ended (in the application, never once
// a restart was requested).
void checkForUpdates(UpdateHost& host, bool manual);

}  // namespace qv::shell
