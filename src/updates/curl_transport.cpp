/*
 * Performs one bounded HTTP GET with libcurl for the update check. get() first checks the address
 * with allowedUpdateUrl, then configures an easy handle. onHeader and onBody stream the reply into
 * one Received record. They keep the Content-Length of the last response and stop the transfer
 * once the body would pass the request's byte limit. Every failure comes back as an error text
 * rather than a partial response.
 */
#include "updates/curl_transport.h"

#include <curl/curl.h>

#include <memory>

#include "app_config.h"
#include "lib/utf8.h"

namespace qv::shell {

namespace {

// Shared by both callbacks for one transfer; limit is copied from request.maxBytes before the
// transfer starts.
struct Received {
  std::uint64_t limit = 0;
  bool overLimit = false;
  std::string body;
  std::optional<std::string> contentLength;
};

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* received = static_cast<Received*>(user);
  const std::size_t bytes = size * count;
  // Example: with a limit of 10 and 8 bytes stored, a 4-byte chunk makes 12 and is refused.
  // Returning less than the chunk size makes libcurl end with an error, and overLimit lets get()
  // report that error as too large.
  if (received->body.size() + bytes > received->limit) {
    received->overLimit = true;
    return 0;  // aborts the transfer
  }
  received->body.append(data, bytes);
  return bytes;
}

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* received = static_cast<Received*>(user);
  const std::size_t bytes = size * count;
  std::string_view line(data, bytes);
  // A new response (after a redirect) starts with its status line.
  if (line.substr(0, 5) == "HTTP/") received->contentLength.reset();
  // The header name is compared case-insensitively; only the line end and leading blanks are
  // stripped from the value.
  const std::size_t colon = line.find(':');
  if (colon != std::string_view::npos && asciiLower(line.substr(0, colon)) == "content-length") {
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.remove_suffix(1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    received->contentLength = std::string(value);
  }
  return bytes;
}

}  // namespace

void CurlTransport::initialise() { curl_global_init(CURL_GLOBAL_DEFAULT); }

HttpOutcome CurlTransport::get(const HttpRequest& request) {
  const bool allowed = allowedUpdateUrl(request.url, request.allowLoopbackHttp);
  if (!allowed) return {std::nullopt, "Refused to fetch " + request.url + ": only https is allowed"};
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) return {std::nullopt, "Could not start an HTTP request"};
  curl_slist* rawHeaders = nullptr;
  for (const auto& [name, value] : request.headers) rawHeaders = curl_slist_append(rawHeaders, (name + ": " + value).c_str());
  // The list stays owned here until after curl_easy_perform, which reads it.
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(rawHeaders, &curl_slist_free_all);

  Received received;
  received.limit = request.maxBytes;
  const std::string userAgent = std::string(config::PRODUCT_NAME) + "/" + std::string(config::APP_VERSION);
  // allowedUpdateUrl has already passed, so a plain http address here is a loopback one the
  // request allowed.
  const bool loopbackHttp = asciiLower(request.url.substr(0, 7)) == "http://";
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, loopbackHttp ? "http" : "https");
  // Redirects may only lead to https, even when the request started on loopback http.
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
  // Keeps libcurl from using signals for its timeouts.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, request.timeoutSeconds);
  // The connect phase gets at most 30 seconds, or the whole timeout if that is shorter.
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, std::min(request.timeoutSeconds, 30L));
  // Lets libcurl refuse a reply whose declared size already exceeds the limit; that case arrives
  // as CURLE_FILESIZE_EXCEEDED below.
  curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBytes));
  curl_easy_setopt(handle, CURLOPT_USERAGENT, userAgent.c_str());
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &onBody);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &received);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &onHeader);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &received);
  if (!request.proxy.empty()) {
    curl_easy_setopt(handle, CURLOPT_PROXY, request.proxy.c_str());
  } else if (loopbackHttp) {
    // Keeps proxy settings from the environment from routing loopback traffic.
    curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
  }

  const CURLcode code = curl_easy_perform(handle);
  if (received.overLimit || code == CURLE_FILESIZE_EXCEEDED) {
    return {std::nullopt, "The reply from " + request.url + " is larger than " + std::to_string(request.maxBytes) +
                              " bytes"};
  }
  if (code != CURLE_OK) return {std::nullopt, std::string(curl_easy_strerror(code)) + " (" + request.url + ")"};
  long status = 0;
  // The status of the last response, after any redirects.
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  return {HttpResponse{status, std::move(received.contentLength), std::move(received.body)}, {}};
}

}  // namespace qv::shell
