/*
 * Reads and answers custom-scheme requests for the handlers. requestHeaders copies libsoup's
 * headers into a map, readBody reads a bounded prefix of the body stream, and finish builds the
 * response. finish wraps the reply bytes in a GBytes-backed stream and hands WebKit the response
 * with its status, content type and headers.
 */
#include "platform/scheme_request.h"

#include <algorithm>

#include "lib/utf8.h"

namespace qv::shell {

Headers requestHeaders(WebKitURISchemeRequest* request) {
  Headers headers;
  SoupMessageHeaders* soupHeaders = webkit_uri_scheme_request_get_http_headers(request);
  if (soupHeaders == nullptr) return headers;
  soup_message_headers_foreach(
      soupHeaders,
      [](const char* name, const char* value, gpointer data) {
        // Names pass through asciiLower, so a lookup such as "content-type" matches a header sent
        // in any case.
        static_cast<Headers*>(data)->emplace(asciiLower(name), value);
      },
      &headers);
  return headers;
}

std::string readBody(WebKitURISchemeRequest* request, std::size_t limit) {
  std::string body;
  g_autoptr(GInputStream) stream = webkit_uri_scheme_request_get_http_body(request);
  if (stream == nullptr) return body;
  char buffer[65536];
  // Reads in steps of at most 64 KiB and never asks for more than remains of limit; with a limit
  // of 100000 the reads are 65536 bytes, then at most 34464.
  while (body.size() < limit) {
    const std::size_t want = std::min(sizeof buffer, limit - body.size());
    const gssize got = g_input_stream_read(stream, buffer, want, nullptr, nullptr);
    // 0 marks the end of the stream and a negative value an error; both stop the loop and keep
    // what was read so far.
    if (got <= 0) break;
    body.append(buffer, static_cast<std::size_t>(got));
  }
  return body;
}

void finish(WebKitURISchemeRequest* request, unsigned status, std::string_view contentType, std::string bytes,
            const ResponseHeaders& extraHeaders) {
  // The string goes on the heap so GBytes can point into it without copying; the free function
  // deletes it when the last GBytes reference goes.
  auto* owned = new std::string(std::move(bytes));
  g_autoptr(GBytes) data = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                                      [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  // The stream and the response each hold what they read from for as long as
  // WebKit needs them.
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(data);
  g_autoptr(WebKitURISchemeResponse) response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(data)));
  // A null reason phrase is passed with the status.
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  const std::string type(contentType);
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  g_autoptr(SoupMessageHeaders) headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  for (const auto& [name, value] : extraHeaders) soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, g_steal_pointer(&headers));  // takes the headers over
  // The request is finished here; the local references to the data, the stream and the response
  // are released when finish returns.
  webkit_uri_scheme_request_finish_with_response(request, response);
}

}  // namespace qv::shell
