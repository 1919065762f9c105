#include "platform/desktop_app.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string_view>

#include "app_config.h"
#include "embedded.h"
#include "incoming/file_sources.h"
#include "incoming/incoming.h"
#include "lib/invoke_handler.h"
#include "lib/ipc_protocol.h"
#include "lib/process.h"
#include "lib/utf8.h"
#include "lib/window_state.h"
#include "platform/window_state_service.h"

namespace qv::shell {

namespace {

std::string appDataDirectory() {
  return std::string(g_get_user_data_dir()) + "/" + std::string(config::BUNDLE_IDENTIFIER);
}

std::string pageUri(std::string_view page) { return std::string(APP_ORIGIN) + std::string(page); }

bool isAppUri(const char* uri) {
  if (uri == nullptr) return false;
  const std::string_view text(uri);
  const std::string prefix = std::string(APP_ORIGIN) + "/";
  return text == APP_ORIGIN || text.substr(0, prefix.size()) == prefix;
}

Headers requestHeaders(WebKitURISchemeRequest* request) {
  Headers headers;
  SoupMessageHeaders* soupHeaders = webkit_uri_scheme_request_get_http_headers(request);
  if (soupHeaders == nullptr) return headers;
  soup_message_headers_foreach(
      soupHeaders,
      [](const char* name, const char* value, gpointer data) {
        static_cast<Headers*>(data)->emplace(asciiLower(name), value);
      },
      &headers);
  return headers;
}

std::string readBody(WebKitURISchemeRequest* request) {
  std::string body;
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (stream == nullptr) return body;
  char buffer[65536];
  for (;;) {
    const gssize got = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr);
    if (got <= 0) break;
    body.append(buffer, static_cast<std::size_t>(got));
  }
  g_object_unref(stream);
  return body;
}

// Finishes a scheme request with a status, headers and the bytes, which the
// response takes over.
void finish(WebKitURISchemeRequest* request, unsigned status, std::string_view contentType, std::string bytes,
            const std::vector<std::pair<std::string, std::string>>& extraHeaders) {
  auto* owned = new std::string(std::move(bytes));
  GBytes* data = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                            [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(data)));
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  const std::string type(contentType);
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  for (const auto& [name, value] : extraHeaders) soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers over
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(data);
}

class DesktopApp final : public EventSink {
 public:
  DesktopApp(config::AppContext context, bool updater, ShellOptions options, int argc, char** argv)
      : context_(std::move(context)),
        updater_(updater),
        options_(options),
        argc_(argc),
        argv_(argv),
        arguments_(argv, argv + argc),
        windowState_(appDataDirectory() + "/" + std::string(WINDOW_STATE_FILE), ALL_STATE_FLAGS) {}

  std::optional<std::string> build();
  int runEventLoop() { return g_application_run(G_APPLICATION(application_), argc_, argv_); }

  // Delivers an event to the page; callable from any thread.
  void emit(std::string_view event) override;

 private:
  void onStartup();
  int onCommandLine(GApplicationCommandLine* commandLine);
  void onOpen(GFile** files, int count);
  void onShutdown() { windowState_.save(); }

  void createWindow(const config::WindowConfig& window);
  std::optional<std::string> setup();
  void onSecondInstance(const std::vector<std::string>& arguments, const std::string& cwd);
  void presentMainWindow();
  void installCommands();

  void serveAsset(WebKitURISchemeRequest* request);
  void serveIpc(WebKitURISchemeRequest* request);

  config::AppContext context_;
  [[maybe_unused]] bool updater_;
  ShellOptions options_;
  int argc_;
  char** argv_;
  std::vector<std::string> arguments_;
  std::string ipcKey_;
  Incoming incoming_;
  CommandBodies commands_;
  WindowStateService windowState_;
  GtkApplication* application_ = nullptr;
  WebKitWebContext* webContext_ = nullptr;
  GtkWindow* mainWindow_ = nullptr;
  WebKitWebView* mainView_ = nullptr;
};

std::optional<std::string> DesktopApp::build() {
  if (!gtk_init_check(nullptr, nullptr)) return std::string("cannot open display");
  try {
    ipcKey_ = newIpcKey();
  } catch (const std::exception& error) {
    return std::string(error.what());
  }
  installCommands();

  application_ = gtk_application_new(context_.identifier.c_str(),
                                     static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_OPEN |
                                                                    G_APPLICATION_HANDLES_COMMAND_LINE));
  g_signal_connect_swapped(application_, "startup", G_CALLBACK(+[](DesktopApp* app) { app->onStartup(); }), this);
  g_signal_connect(application_, "command-line",
                   G_CALLBACK(+[](GApplication*, GApplicationCommandLine* commandLine, DesktopApp* app) {
                     return app->onCommandLine(commandLine);
                   }),
                   this);
  g_signal_connect(application_, "open",
                   G_CALLBACK(+[](GApplication*, GFile** files, int count, const char*, DesktopApp* app) {
                     app->onOpen(files, count);
                   }),
                   this);
  g_signal_connect_swapped(application_, "activate", G_CALLBACK(+[](DesktopApp* app) { app->presentMainWindow(); }),
                           this);
  g_signal_connect_swapped(application_, "shutdown", G_CALLBACK(+[](DesktopApp* app) { app->onShutdown(); }), this);
  return std::nullopt;
}

void DesktopApp::installCommands() {
  commands_.takeIncoming = [this] { return IpcReply::json(takeIncoming(incoming_)); };
  commands_.readIncoming = [this](const std::string& path) {
    ReadOutcome outcome = readIncoming(incoming_, path);
    return outcome.ok ? IpcReply::bytes(std::move(outcome.bytes)) : IpcReply::error(std::move(outcome.bytes));
  };
}

void DesktopApp::onStartup() {
  // The page's storage (local storage, IndexedDB) lives in the application data
  // folder and survives a restart.
  const std::string dataFolder = appDataDirectory() + "/webview";
  const std::string cacheFolder =
      std::string(g_get_user_cache_dir()) + "/" + std::string(config::BUNDLE_IDENTIFIER) + "/webview";
  WebKitWebsiteDataManager* dataManager = webkit_website_data_manager_new(
      "base-data-directory", dataFolder.c_str(), "base-cache-directory", cacheFolder.c_str(), nullptr);
  webContext_ = webkit_web_context_new_with_website_data_manager(dataManager);
  g_object_unref(dataManager);

  webkit_web_context_register_uri_scheme(
      webContext_, std::string(APP_SCHEME).c_str(),
      [](WebKitURISchemeRequest* request, gpointer app) { static_cast<DesktopApp*>(app)->serveAsset(request); }, this,
      nullptr);
  webkit_web_context_register_uri_scheme(
      webContext_, std::string(IPC_SCHEME).c_str(),
      [](WebKitURISchemeRequest* request, gpointer app) { static_cast<DesktopApp*>(app)->serveIpc(request); }, this,
      nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(webContext_);
  for (std::string_view scheme : {APP_SCHEME, IPC_SCHEME}) {
    const std::string name(scheme);
    webkit_security_manager_register_uri_scheme_as_secure(security, name.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name.c_str());
  }

  if (options_.automation) {
    webkit_web_context_set_automation_allowed(webContext_, TRUE);
    g_signal_connect(webContext_, "automation-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, DesktopApp* app) {
                       g_signal_connect(session, "create-web-view",
                                        G_CALLBACK(+[](WebKitAutomationSession*, DesktopApp* owner) {
                                          return owner->mainView_;
                                        }),
                                        app);
                     }),
                     this);
  }

  for (const config::WindowConfig& window : context_.windows) createWindow(window);

  if (std::optional<std::string> error = setup()) fatal("Failed to setup app: " + *error);
}

void DesktopApp::createWindow(const config::WindowConfig& config) {
  GtkWindow* window = GTK_WINDOW(gtk_application_window_new(application_));
  gtk_window_set_title(window, config.title.c_str());
  gtk_window_set_default_size(window, config.width, config.height);
  if (config.centered) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(window, config.resizable);
  gtk_window_set_decorated(window, config.decorations);
  if (context_.defaultWindowIcon.size() == config::DEFAULT_ICON_SIZE * config::DEFAULT_ICON_SIZE * 4) {
    GdkPixbuf* icon = gdk_pixbuf_new_from_data(context_.defaultWindowIcon.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                               config::DEFAULT_ICON_SIZE, config::DEFAULT_ICON_SIZE,
                                               config::DEFAULT_ICON_SIZE * 4, nullptr, nullptr);
    gtk_window_set_icon(window, icon);
    g_object_unref(icon);
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitUserScript* bridge =
      webkit_user_script_new(pageBridgeScript(ipcKey_).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, bridge);
  webkit_user_script_unref(bridge);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", webContext_, "user-content-manager",
                                            content, "settings", settings, "is-controlled-by-automation",
                                            options_.automation ? TRUE : FALSE, nullptr));
  g_object_unref(content);
  g_object_unref(settings);
  const GdkRGBA background{config.background.red / 255.0, config.background.green / 255.0,
                           config.background.blue / 255.0, config.background.alpha / 255.0};
  webkit_web_view_set_background_color(view, &background);
  gtk_widget_set_size_request(GTK_WIDGET(view), config.minWidth, config.minHeight);

  // The page never leaves the application's own origin and opens no windows;
  // a file dropped on the page reaches its drop handler instead of replacing it.
  g_signal_connect(view, "decide-policy",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                  gpointer) -> gboolean {
                     if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
                     auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
                     WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
                     WebKitURIRequest* target = webkit_navigation_action_get_request(action);
                     if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
                         isAppUri(webkit_uri_request_get_uri(target))) {
                       webkit_policy_decision_use(decision);
                     } else {
                       webkit_policy_decision_ignore(decision);
                     }
                     return TRUE;
                   }),
                   nullptr);
  if (options_.automation) {
    // The driver closes its browsing context through the view.
    g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_window_close), window);
  }

  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  windowState_.restore(window, config.label);

  if (config.label == config::MAIN_WINDOW_LABEL) {
    mainWindow_ = window;
    mainView_ = view;
    g_signal_connect_swapped(window, "destroy", G_CALLBACK(+[](DesktopApp* app) {
                               app->mainWindow_ = nullptr;
                               app->mainView_ = nullptr;
                             }),
                             this);
  }
  webkit_web_view_load_uri(view, pageUri(config.page).c_str());
  gtk_widget_show_all(GTK_WIDGET(view));
  if (config.visible) {
    gtk_widget_show(GTK_WIDGET(window));
    if (config.focused) gtk_window_present(window);
  }
}

std::optional<std::string> DesktopApp::setup() {
  std::vector<std::string> files = commandLineFiles(arguments_);
  if (!files.empty()) pushIncoming(incoming_, *this, std::move(files), OPEN_SOURCE);
  return std::nullopt;
}

int DesktopApp::onCommandLine(GApplicationCommandLine* commandLine) {
  if (!g_application_command_line_get_is_remote(commandLine)) return 0;
  int count = 0;
  gchar** argv = g_application_command_line_get_arguments(commandLine, &count);
  const std::vector<std::string> arguments(argv, argv + count);
  g_strfreev(argv);
  const gchar* cwd = g_application_command_line_get_cwd(commandLine);
  onSecondInstance(arguments, cwd != nullptr ? cwd : "");
  return 0;
}

void DesktopApp::onSecondInstance(const std::vector<std::string>& arguments, const std::string& cwd) {
  // Relative names are the second launch's own, so they resolve against its
  // working directory, not this process's.
  std::vector<std::string> files = secondInstanceFiles(arguments, cwd);
  if (!files.empty()) pushIncoming(incoming_, *this, std::move(files), OPEN_SOURCE);
  presentMainWindow();
}

void DesktopApp::onOpen(GFile** files, int count) {
  std::vector<std::string> urls;
  for (int i = 0; i < count; ++i) {
    gchar* uri = g_file_get_uri(files[i]);
    if (uri != nullptr) urls.emplace_back(uri);
    g_free(uri);
  }
  std::vector<std::string> paths = openedFilePaths(urls);
  if (!paths.empty()) pushIncoming(incoming_, *this, std::move(paths), OPEN_SOURCE);
}

void DesktopApp::presentMainWindow() {
  if (mainWindow_ == nullptr) return;
  gtk_window_deiconify(mainWindow_);
  gtk_window_present(mainWindow_);
}

void DesktopApp::emit(std::string_view event) {
  struct Job {
    DesktopApp* app;
    std::string script;
  };
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* job = static_cast<Job*>(data);
        // A page that is not there (yet) misses the event; it pulls the queue
        // when it starts listening.
        if (job->app->mainView_ != nullptr) {
          webkit_web_view_evaluate_javascript(job->app->mainView_, job->script.c_str(), -1, nullptr, nullptr,
                                              nullptr, nullptr, nullptr);
        }
        return G_SOURCE_REMOVE;
      },
      new Job{this, eventDispatchScript(event)}, [](gpointer data) { delete static_cast<Job*>(data); });
}

void DesktopApp::serveAsset(WebKitURISchemeRequest* request) {
  const std::string method = webkit_uri_scheme_request_get_http_method(request);
  if (method != "GET" && method != "HEAD") {
    finish(request, 405, "text/plain", "method not allowed", {});
    return;
  }
  std::string path = webkit_uri_scheme_request_get_path(request);
  if (path.empty() || path == "/") path = "/index.html";
  std::optional<std::string> bytes;
  try {
    bytes = context_.assets->get(path);
  } catch (const std::exception& error) {
    finish(request, 500, "text/plain", error.what(), {});
    return;
  }
  if (!bytes) {
    finish(request, 404, "text/plain", "not found", {});
    return;
  }
  std::vector<std::pair<std::string, std::string>> headers;
  if (config::isHtmlPage(path)) {
    headers.emplace_back("Content-Security-Policy",
                         config::contentSecurityPolicy(context_.policy, context_.assets->scriptHashes(path)));
  }
  finish(request, 200, config::contentTypeFor(path), std::move(*bytes), headers);
}

void DesktopApp::serveIpc(WebKitURISchemeRequest* request) {
  const std::vector<std::pair<std::string, std::string>> cors = {
      {"Access-Control-Allow-Origin", std::string(APP_ORIGIN)},
      {"Access-Control-Allow-Methods", "POST"},
      {"Access-Control-Allow-Headers", "content-type, x-ipc-key, x-file-name"},
      {"Cache-Control", "no-store"},
  };
  const std::string method = webkit_uri_scheme_request_get_http_method(request);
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
  if (webkit_uri_scheme_request_get_web_view(request) != mainView_ || mainView_ == nullptr ||
      !ipcKeyMatches(ipcKey_, header(IPC_KEY_HEADER)) || (origin != nullptr && std::string_view(origin) != APP_ORIGIN)) {
    finish(request, 403, "text/plain; charset=utf-8", "forbidden", cors);
    return;
  }
  if (method != "POST") {
    finish(request, 405, "text/plain; charset=utf-8", "method not allowed", cors);
    return;
  }
  std::optional<std::string> command = commandFromPath(webkit_uri_scheme_request_get_path(request));
  const char* contentType = header("content-type");
  ParsedRequest parsed =
      parseIpcRequest(command.value_or(""), contentType != nullptr ? contentType : "", readBody(request), headers);
  if (!parsed.request) {
    finish(request, 400, "text/plain; charset=utf-8", parsed.error, cors);
    return;
  }
  // Exactly one reply goes back, even when a body fails unexpectedly.
  bool replied = false;
  const Resolver resolve = [request, cors, &replied](IpcReply reply) {
    if (replied) return;
    replied = true;
    HttpReply http = httpReply(reply);
    finish(request, http.status, http.contentType, std::move(http.body), cors);
  };
  try {
    dispatch(*parsed.request, commands_, resolve);
  } catch (const std::exception& error) {
    resolve(IpcReply::error(error.what()));
  }
}

}  // namespace

int run(int argc, char** argv, ShellOptions options) {
  std::optional<config::AppContext> context;
  runOnContextThread(
      [&] { context.emplace(config::buildAppContext(config::embeddedAssets(), config::embeddedPolicy())); });
  const bool updater = config::updaterConfigured(context->plugins);

  DesktopApp app(std::move(*context), updater, options, argc, argv);
  if (std::optional<std::string> error = app.build()) fatal("error while building Quorvane: " + *error);
  return app.runEventLoop();
}

}  // namespace qv::shell
