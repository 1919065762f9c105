#include "platform/web_context.h"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/ipc_protocol.h"
#include "platform/scheme_request.h"

namespace qv::shell {

namespace {

// A request of app://: the embedded file at its path ("/" is "/index.html"),
// an HTML page with its content security policy.
void serveAsset(WebKitURISchemeRequest* request, const config::AppContext& context) {
  const std::string method = webkit_uri_scheme_request_get_http_method(request);
  // Only reads are served; HEAD takes the same path as GET.
  if (method != "GET" && method != "HEAD") {
    finish(request, 405, "text/plain", "method not allowed", {});
    return;
  }
  std::string path = webkit_uri_scheme_request_get_path(request);
  // An empty path or "/" maps to the index page; every other path is looked up as given.
  if (path.empty() || path == "/") path = "/index.html";
  std::optional<std::string> bytes;
  // A throwing asset lookup becomes a 500 whose body is the exception's text.
  try {
    bytes = context.assets->get(path);
  } catch (const std::exception& error) {
    finish(request, 500, "text/plain", error.what(), {});
    return;
  }
  if (!bytes) {
    finish(request, 404, "text/plain", "not found", {});
    return;
  }
  ResponseHeaders headers;
  // Only HTML pages get a policy, built from the app's policy and the hashes of that page's
  // scripts.
  if (config::isHtmlPage(path)) {
    headers.emplace_back("Content-Security-Policy",
                         config::contentSecurityPolicy(context.policy, context.assets->scriptHashes(path)));
  }
  // The content type comes from the path alone.
  finish(request, 200, config::contentTypeFor(path), std::move(*bytes), headers);
}

}  // namespace

GObjectPtr<WebKitWebContext> newWebContext(const std::string& dataFolder, const std::string& cacheFolder,
                                           const config::AppContext& context, IpcBridge& ipc,
                                           MainWindow* automated) {
  g_autoptr(WebKitWebsiteDataManager) dataManager = webkit_website_data_manager_new(
      "base-data-directory", dataFolder.c_str(), "base-cache-directory", cacheFolder.c_str(), nullptr);
  auto webContext =
      GObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new_with_website_data_manager(dataManager));

  webkit_web_context_register_uri_scheme(
      webContext.get(), std::string(APP_SCHEME).c_str(),
      [](WebKitURISchemeRequest* request, gpointer data) {
        serveAsset(request, *static_cast<const config::AppContext*>(data));
      },
      const_cast<config::AppContext*>(&context), nullptr);
  webkit_web_context_register_uri_scheme(
      webContext.get(), std::string(IPC_SCHEME).c_str(),
      [](WebKitURISchemeRequest* request, gpointer bridge) { static_cast<IpcBridge*>(bridge)->serve(request); }, &ipc,
      nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(webContext.get());
  // Both schemes get the same two security flags.
  for (std::string_view scheme : {APP_SCHEME, IPC_SCHEME}) {
    const std::string name(scheme);
    webkit_security_manager_register_uri_scheme_as_secure(security, name.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name.c_str());
  }

  if (automated != nullptr) {
    webkit_web_context_set_automation_allowed(webContext.get(), TRUE);
    // Each session the driver starts gets the main window's view as its
    // browsing context.
    g_signal_connect(webContext.get(), "automation-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, MainWindow* window) {
                       g_signal_connect(session, "create-web-view",
                                        G_CALLBACK(+[](WebKitAutomationSession*, MainWindow* main) {
                                          // Returning the existing view makes every session drive
                                          // the main window; the result is null once that window
                                          // is gone.
                                          return main->view();
                                        }),
                                        window);
                     }),
                     automated);
  }
  // Returned as the owning reference adopted from
  // webkit_web_context_new_with_website_data_manager.
  return webContext;
}

}  // namespace qv::shell
