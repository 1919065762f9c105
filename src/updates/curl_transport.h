// The update check's HTTP client on libcurl: one GET per request, https only
// (plain http to the loopback address only when the request allows it), the
// body bounded by the request's limit, redirects followed over https only.
#pragma once

#include "updates/update_check.h"

namespace qv::shell {

class CurlTransport final : public HttpTransport {
 public:
  // Initialises libcurl once for the process; call before threads start.
  static void initialise();
  HttpOutcome get(const HttpRequest& request) override;
};

}  // namespace qv::shell
