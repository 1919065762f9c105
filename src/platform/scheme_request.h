// A request on one of the application's custom URI schemes (app://, ipc://):
// its headers and body as the handlers read them, and the one response that
// finishes it.
#pragma once

#include <webkit2/webkit2.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/invoke_handler.h"

namespace qv::shell {

// Headers a response carries beside its content type, in order.
using ResponseHeaders = std::vector<std::pair<std::string, std::string>>;

// The request's headers, names in lower case.
Headers requestHeaders(WebKitURISchemeRequest* request);

// The request's body, at most `limit` bytes of it (the rest is left unread);
// empty without one.
std::string readBody(WebKitURISchemeRequest* request, std::size_t limit = SIZE_MAX);

// Finishes the request with a status, its content type, the extra headers and
// the bytes, which the response takes over. Main thread only.
void finish(WebKitURISchemeRequest* request, unsigned status, std::string_view contentType, std::string bytes,
            const ResponseHeaders& extraHeaders);

}  // namespace qv::shell
