/*
 * Runs the update check from reading the settings to restarting. checkForUpdates builds
 * UpdaterSettings with buildUpdater, then askFeed tries each endpoint in turn and uses
 * parseRelease and isUpdate to decide whether a release is offered. If the user accepts, download
 * fetches the file and checks its size and signature, and only then are the bytes passed to the
 * host to install and restart. The helpers share no state; each call works only from the host and
 * the settings it is given.
 */
#include "updates/update_check.h"

#include "app_config.h"
#include "lib/utf8.h"
#include "updates/signature.h"
#include "updates/version.h"

namespace qv::shell {

namespace {

#if defined(__x86_64__)
constexpr std::string_view kArch = "x86_64";
#elif defined(__aarch64__)
constexpr std::string_view kArch = "aarch64";
#else
constexpr std::string_view kArch = "unknown";
#endif

// Each search resumes after the inserted value, so a value that itself contains the marker is not
// replaced again and cannot loop forever.
void replaceAll(std::string& text, std::string_view marker, std::string_view value) {
  for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + value.size())) {
    text.replace(at, marker.size(), value);
  }
}

// Accepts only ASCII digits after trimming; signs, separators and empty text give nothing. The
// 19-digit limit keeps the result within uint64 (at most 9999999999999999999), so the sum cannot
// overflow.
std::optional<std::uint64_t> plainDecimal(std::string_view text) {
  text = trimAsciiSpace(text);
  if (text.empty() || text.size() > 19) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

// The caller's Accept comes first, and any configured Accept header, matched without regard to
// case, is dropped so it cannot replace the one this request needs. Every other configured header
// is kept in its order.
HttpHeaders withHeaders(std::string accept, const HttpHeaders& configured) {
  HttpHeaders headers{{"Accept", std::move(accept)}};
  for (const auto& header : configured) {
    if (asciiLower(header.first) != "accept") headers.push_back(header);
  }
  return headers;
}

MessageRequest info(std::string title, std::string message, std::vector<std::string> buttons = {"OK"}) {
  return MessageRequest{MessageRequest::Kind::Info, std::move(title), std::move(message), std::move(buttons)};
}

// The outcome of asking the feed: a failure, nothing new, or a release.
struct CheckOutcome {
  bool failed = false;
  std::string error;
  std::optional<Release> release;
};

CheckOutcome askFeed(UpdateHost& host, const UpdaterSettings& settings, const Version& running) {
  // This text is reported only if no endpoint recorded its own error. Otherwise the error from the
  // last endpoint that failed is the one reported.
  std::string error = "no update endpoint answered";
  for (std::string url : settings.endpoints) {
    // Placeholders are filled on a copy of each endpoint, so the stored settings keep their
    // templates for later checks.
    replaceAll(url, "{{current_version}}", host.runningVersion());
    replaceAll(url, "{{target}}", "linux");
    replaceAll(url, "{{arch}}", kArch);
    HttpRequest request{url, withHeaders("application/json", settings.headers), settings.timeoutSeconds,
                        settings.proxy, MAX_FEED_SIZE, host.allowLoopbackHttp()};
    const HttpOutcome outcome = host.http().get(request);
    if (!outcome.response) {
      error = outcome.error;
      continue;
    }
    const HttpResponse& response = *outcome.response;
    // A 204 answer means nothing new and ends the search at once; later endpoints are not asked.
    if (response.status == 204) return {};
    if (response.status < 200 || response.status > 299) {
      error = "The update feed answered with status: " + std::to_string(response.status);
      continue;
    }
    // A body that is not a usable release, or that names a bad version, counts as that endpoint
    // failing, and the loop moves on to the next address.
    FeedRelease feed = parseRelease(response.body);
    if (!feed.release) {
      error = feed.error;
      continue;
    }
    const std::optional<Version> offered = parseVersion(feed.release->version);
    if (!offered) {
      error = "The update feed names an invalid version: " + feed.release->version;
      continue;
    }
    // An endpoint that answers with a version that is not an update also ends the search as up to
    // date. The loop only falls through to the next endpoint on errors.
    if (!isUpdate(*offered, running, settings.allowDowngrades)) return {};
    return {false, {}, std::move(feed.release)};
  }
  return {true, error, std::nullopt};
}

// Downloads and verifies the release; the verified bytes, or the error.
struct Download {
  std::optional<std::string> bytes;
  std::string error;
};

// The URL comes from the feed, so it is checked again with the same rule used for endpoints before
// anything is fetched.
Download download(UpdateHost& host, const UpdaterSettings& settings, const Release& release) {
  if (!allowedUpdateUrl(release.url, host.allowLoopbackHttp())) {
    return {std::nullopt, "The download address must use https: " + release.url};
  }
  HttpRequest request{release.url, withHeaders("application/octet-stream", settings.headers), settings.timeoutSeconds,
                      settings.proxy, MAX_UPDATE_SIZE, host.allowLoopbackHttp()};
  HttpOutcome outcome = host.http().get(request);
  if (!outcome.response) return {std::nullopt, outcome.error};
  HttpResponse& response = *outcome.response;
  if (response.status < 200 || response.status > 299) {
    return {std::nullopt, "Download request failed with status: " + std::to_string(response.status)};
  }
  // The length check runs only when the header reads as a plain decimal; a missing or unreadable
  // header skips it. A declared size above the limit fails even if the body arrived.
  if (response.contentLength) {
    if (const std::optional<std::uint64_t> expected = plainDecimal(*response.contentLength)) {
      if (*expected > MAX_UPDATE_SIZE) {
        return {std::nullopt, "The update is larger than " + std::to_string(MAX_UPDATE_SIZE) + " bytes"};
      }
      // A body shorter or longer than the declared length is refused before the signature is
      // checked. For example, 1000 bytes received for a declared 2048 is reported as "ended after
      // 1000 of 2048 bytes".
      if (response.body.size() != *expected) {
        return {std::nullopt, "The download ended after " + std::to_string(response.body.size()) + " of " +
                                  std::to_string(*expected) + " bytes"};
      }
    }
  }
  // The key is parsed again from the stored text; buildUpdater checked it only to refuse bad
  // settings early.
  const std::optional<PublicKey> key = parsePublicKey(settings.pubkey);
  if (!key) return {std::nullopt, "The updater public key is not a valid minisign public key"};
  // The whole body is verified; it is returned only when verifySignature reports no reason, so
  // install never sees unverified bytes.
  if (std::optional<std::string> bad = verifySignature(*key, response.body, release.signature)) {
    return {std::nullopt, "The update's signature is invalid: " + *bad};
  }
  return {std::move(response.body), {}};
}

}  // namespace

bool allowedUpdateUrl(std::string_view url, bool allowLoopbackHttp) {
  const std::size_t separator = url.find("://");
  if (separator == std::string_view::npos) return false;
  const std::string scheme = asciiLower(url.substr(0, separator));
  std::string_view authority = url.substr(separator + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  // An empty host or one with user information before "@" is refused for every scheme, including
  // https.
  if (authority.empty() || authority.find('@') != std::string_view::npos) return false;
  if (scheme == "https") return true;
  if (scheme != "http" || !allowLoopbackHttp) return false;
  std::string_view host = authority;
  // For a bracketed IPv6 host, the text up to and including "]" is kept, so "[::1]:8080" gives
  // "[::1]". Without a closing bracket, find gives npos, npos + 1 wraps to 0, and the host becomes
  // empty and matches nothing. For other hosts, any ":port" is cut off, so "localhost:8080" gives
  // "localhost".
  if (host.front() == '[') {
    host = host.substr(0, host.find(']') + 1);
  } else {
    host = host.substr(0, host.find(':'));
  }
  const std::string lower = asciiLower(host);
  return lower == "127.0.0.1" || lower == "localhost" || lower == "[::1]";
}

UpdaterBuild buildUpdater(const nlohmann::json& plugins, bool allowLoopbackHttp) {
  const auto fail = [](std::string error) { return UpdaterBuild{std::nullopt, std::move(error)}; };
  if (!plugins.is_object() || !plugins.contains("updater") || !plugins["updater"].is_object()) {
    return fail("The updater is not configured");
  }
  const nlohmann::json& entry = plugins["updater"];
  UpdaterSettings settings;
  if (entry.contains("pubkey") && entry["pubkey"].is_string()) settings.pubkey = entry["pubkey"].get<std::string>();
  // A pubkey that is missing or not a string leaves the field unset, and it must still pass this
  // check, so the updater cannot be built without a readable key.
  if (!parsePublicKey(settings.pubkey)) return fail("The updater public key is not a valid minisign public key");

  const auto endpoints = entry.find("endpoints");
  if (endpoints == entry.end() || !endpoints->is_array() || endpoints->empty()) {
    return fail("The updater has no endpoints configured");
  }
  for (const nlohmann::json& endpoint : *endpoints) {
    if (!endpoint.is_string()) return fail("The updater endpoints must be addresses");
    const std::string url = endpoint.get<std::string>();
    // Each endpoint is checked with the loopback rule before it is stored. The first bad entry
    // fails the whole build, and no partial settings are returned.
    if (!allowedUpdateUrl(url, allowLoopbackHttp)) return fail("The updater endpoint must use https: " + url);
    settings.endpoints.push_back(url);
  }
  if (const auto headers = entry.find("headers"); headers != entry.end()) {
    if (!headers->is_object()) return fail("The updater setting `headers` must map names to texts");
    for (const auto& [name, value] : headers->items()) {
      if (!value.is_string()) return fail("The updater setting `headers` must map names to texts");
      settings.headers.emplace_back(name, value.get<std::string>());
    }
  }
  if (const auto timeout = entry.find("timeout"); timeout != entry.end()) {
    // The range is checked on the double value, and the stored value is truncated to whole
    // seconds, so 2.7 becomes 2. Absent keys keep the UpdaterSettings defaults.
    if (!timeout->is_number() || timeout->get<double>() < 1 || timeout->get<double>() > 3600) {
      return fail("The updater setting `timeout` must be a number of seconds from 1 to 3600");
    }
    settings.timeoutSeconds = static_cast<long>(timeout->get<double>());
  }
  if (const auto proxy = entry.find("proxy"); proxy != entry.end()) {
    if (!proxy->is_string()) return fail("The updater setting `proxy` must be an address");
    settings.proxy = proxy->get<std::string>();
  }
  if (const auto downgrades = entry.find("allowDowngrades"); downgrades != entry.end()) {
    if (!downgrades->is_boolean()) return fail("The updater setting `allowDowngrades` must be true or false");
    settings.allowDowngrades = downgrades->get<bool>();
  }
  return {std::move(settings), {}};
}

FeedRelease parseRelease(std::string_view body) {
  const auto fail = [](std::string error) { return FeedRelease{std::nullopt, std::move(error)}; };
  // Parsing with exceptions off turns malformed JSON into a value that is not an object, so it is
  // reported as "no release" and nothing is thrown.
  const nlohmann::json feed = nlohmann::json::parse(body, nullptr, false);
  if (!feed.is_object()) return fail("The update feed did not answer with a release");
  const auto text = [](const nlohmann::json& object, const char* key) -> std::optional<std::string> {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
  };
  Release release;
  const std::optional<std::string> version = text(feed, "version");
  if (!version) return fail("The update feed's release has no version");
  release.version = *version;
  release.notes = text(feed, "notes");

  // The version and notes are always read from the top level. When "platforms" is an object, url
  // and signature must come from this system's entry, and a missing entry is an error rather than
  // a fallback. A "platforms" value that is not an object is ignored.
  const nlohmann::json* source = &feed;
  if (const auto platforms = feed.find("platforms"); platforms != feed.end() && platforms->is_object()) {
    const auto platform = platforms->find("linux-" + std::string(kArch));
    if (platform == platforms->end() || !platform->is_object()) {
      return fail("The update feed has no release for linux-" + std::string(kArch));
    }
    source = &*platform;
  }
  const std::optional<std::string> url = text(*source, "url");
  const std::optional<std::string> signature = text(*source, "signature");
  if (!url || !signature) return fail("The update feed's release has no download address or signature");
  release.url = *url;
  release.signature = *signature;
  return {std::move(release), {}};
}

std::string downloadHint() {
  return "You can download the latest version from " + std::string(config::PRODUCT_SITE_HOST) + "/download.";
}

std::string failureMessage(std::string_view error) { return std::string(error) + "\n\n" + downloadHint(); }

std::string upToDateMessage(std::string_view version) {
  return std::string(config::PRODUCT_NAME) + " " + std::string(version) + " is the latest version.";
}

std::string updateAvailableMessage(std::string_view offered, std::string_view running,
                                   const std::optional<std::string>& notes) {
  std::string message = std::string(config::PRODUCT_NAME) + " " + std::string(offered) + " is available (you have " +
                        std::string(running) + ").";
  if (notes) {
    // Notes that are only whitespace add nothing, so the message has no empty paragraph.
    const std::string_view trimmed = trimAsciiSpace(*notes);
    if (!trimmed.empty()) message += "\n\n" + std::string(trimmed);
  }
  message += "\n\nInstall it and restart now? Your files stay on this computer; only the app is downloaded.";
  return message;
}

void checkForUpdates(UpdateHost& host, bool manual) {
  // Without an updater entry, only a manual check reacts, by opening the download page. An
  // automatic check stays silent.
  if (!config::updaterConfigured(host.plugins())) {
    if (manual) host.openUrl(std::string(config::DOWNLOAD_PAGE_URL));
    return;
  }
  Dialogs& dialogs = host.dialogs();
  // Failures before the user has agreed to install are shown only for a manual check.
  const auto checkFailed = [&](std::string_view error) {
    if (manual) dialogs.ask(info("Update check failed", failureMessage(error)));
  };
  const UpdaterBuild updater = buildUpdater(host.plugins(), host.allowLoopbackHttp());
  if (!updater.settings) return checkFailed(updater.error);
  const std::string runningText = host.runningVersion();
  const std::optional<Version> running = parseVersion(runningText);
  if (!running) return checkFailed("The running version is not a valid version: " + runningText);

  const CheckOutcome outcome = askFeed(host, *updater.settings, *running);
  if (outcome.failed) return checkFailed(outcome.error);
  if (!outcome.release) {
    // Nothing new is reported only for a manual check. An automatic check speaks only when a
    // release is offered.
    if (manual) dialogs.ask(info("You're up to date", upToDateMessage(runningText)));
    return;
  }
  const Release& release = *outcome.release;
  const std::optional<std::size_t> answer =
      dialogs.ask(info("Update available", updateAvailableMessage(release.version, runningText, release.notes),
                       {"Install and Restart", "Later"}));
  // Only the first button, "Install and Restart", goes on. "Later" or a dismissed dialog with no
  // answer ends the check.
  if (answer != std::optional<std::size_t>(0)) return;

  // Once the user has chosen to install, every failure is shown, whether the check was manual or
  // not.
  const auto installFailed = [&](std::string_view error) {
    dialogs.ask(info("Update failed", failureMessage(error)));
  };
  const Download downloaded = download(host, *updater.settings, release);
  if (!downloaded.bytes) return installFailed(downloaded.error);
  if (std::optional<std::string> error = host.install(*downloaded.bytes)) return installFailed(*error);
  // The restart is requested only after install reports success.
  host.restart();
}

}  // namespace qv::shell
