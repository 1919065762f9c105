#include "platform/desktop_app.h"

#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <utility>
#include <cerrno>
#include <climits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <thread>

#include "app_config.h"
#include "app_icon.h"
#include "embedded.h"
#include "incoming/export_saving.h"
#include "incoming/file_dialogs.h"
#include "incoming/file_sources.h"
#include "incoming/incoming.h"
#include "incoming/watch.h"
#include "lib/atomic_file.h"
#include "lib/invoke_handler.h"
#include "lib/ipc_protocol.h"
#include "lib/menu_bar.h"
#include "lib/process.h"
#include "lib/service_commands.h"
#include "lib/utf8.h"
#include "lib/window_state.h"
#include "platform/gtk_dialogs.h"
#include "platform/window_state_service.h"
#include "updates/curl_transport.h"
#include "updates/update_check.h"

namespace qv::shell {

namespace {

std::string appDataDirectory() {
  return std::string(g_get_user_data_dir()) + "/" + std::string(config::BUNDLE_IDENTIFIER);
}

// The running executable, read once at start: an update replaces that file.
std::string executablePath() {
  char buffer[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return {};
  return std::string(buffer, static_cast<std::size_t>(length));
}

// Action names allow letters, digits, "-" and ".": "open_files" is "open-files".
std::string actionName(std::string_view id) {
  std::string name(id);
  for (char& c : name) {
    if (c == '_') c = '-';
  }
  return name;
}

// A pixbuf over compiled-in RGBA pixels, which it never writes to.
GdkPixbuf* compiledInPixbuf(std::span<const std::uint8_t> rgba, int size) {
  GBytes* bytes = g_bytes_new_static(rgba.data(), rgba.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, size, size, size * 4);
  g_bytes_unref(bytes);
  return pixbuf;
}

// Calls `then` once, after the window's next frame is on the screen.
void whenDrawn(GtkWindow* window, std::function<void(GtkWindow*)> then) {
  struct Watch {
    GtkWindow* window;
    std::function<void(GtkWindow*)> then;
    gulong handler = 0;
  };
  auto* watch = new Watch{window, std::move(then)};
  watch->handler = g_signal_connect(window, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, Watch* w) -> gboolean {
                                      g_signal_handler_disconnect(w->window, w->handler);
                                      g_idle_add(+[](gpointer data) -> gboolean {
                                        std::unique_ptr<Watch> done(static_cast<Watch*>(data));
                                        done->then(done->window);
                                        return G_SOURCE_REMOVE;
                                      }, w);
                                      return FALSE;
                                    }),
                                    watch);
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

// One IPC request until its reply: the reply may come later and from another
// thread (a dialog's answer); it is finished on the main thread, once.
struct PendingReply {
  WebKitURISchemeRequest* request;
  std::vector<std::pair<std::string, std::string>> headers;
  std::atomic<bool> replied{false};

  PendingReply(WebKitURISchemeRequest* r, std::vector<std::pair<std::string, std::string>> h)
      : request(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(r))), headers(std::move(h)) {}
  // The last holder may be a dialog's thread; the request is released where
  // WebKit lives.
  ~PendingReply() {
    onMainThread([request = request] { g_object_unref(request); });
  }
};

Resolver resolverFor(std::shared_ptr<PendingReply> pending) {
  return [pending](IpcReply reply) {
    if (pending->replied.exchange(true)) return;
    onMainThread([pending, reply = std::move(reply)] {
      HttpReply http = httpReply(reply);
      finish(pending->request, http.status, http.contentType, std::move(http.body), pending->headers);
    });
  };
}

class DesktopApp final : public EventSink, public UpdateHost {
 public:
  DesktopApp(config::AppContext context, bool updater, ShellOptions options, int argc, char** argv)
      : context_(std::move(context)),
        updater_(updater),
        options_(std::move(options)),
        argc_(argc),
        argv_(argv),
        arguments_(argv, argv + argc),
        executable_(executablePath()),
        dialogs_(options_.dialogs ? options_.dialogs : std::make_shared<GtkDialogs>()),
        windowState_(appDataDirectory() + "/" + std::string(WINDOW_STATE_FILE), ALL_STATE_FLAGS) {}

  std::optional<std::string> build();
  int runEventLoop() { return g_application_run(G_APPLICATION(application_), argc_, argv_); }
  // After the event loop: starts the installed release when an update asked
  // for it; this process then ends.
  void restartIfRequested();

  // Delivers an event to the page; callable from any thread.
  void emit(std::string_view event) override;

  // The update check's view of the application.
  const nlohmann::json& plugins() override { return context_.plugins; }
  std::string runningVersion() override { return context_.package.version.text(); }
  bool allowLoopbackHttp() override { return options_.allowLoopbackHttp; }
  HttpTransport& http() override { return http_; }
  Dialogs& dialogs() override { return *dialogs_; }
  void openUrl(const std::string& url) override;
  std::optional<std::string> install(std::string_view bytes) override;
  void restart() override;

 private:
  void onStartup();
  int onCommandLine(GApplicationCommandLine* commandLine);
  void onOpen(GFile** files, int count);
  void onShutdown() { windowState_.save(); }

  void createWindow(const config::WindowConfig& window);
  std::optional<std::string> setup();
  std::optional<std::string> installMenuBar();
  void onMenuEvent(const std::string& id);
  void onStandardItem(const std::string& kind);
  void showAbout();
  void onSecondInstance(const std::vector<std::string>& arguments, const std::string& cwd);
  void presentMainWindow();
  void installCommands();
  void openFilesDialog();
  void importFolderDialog();
  void startDragging();
  void toggleMaximize();

  void serveAsset(WebKitURISchemeRequest* request);
  void serveIpc(WebKitURISchemeRequest* request);

  config::AppContext context_;
  bool updater_;
  ShellOptions options_;
  int argc_;
  char** argv_;
  std::vector<std::string> arguments_;
  std::string executable_;
  std::string ipcKey_;
  Incoming incoming_;
  Watch watch_;
  CommandBodies commands_;
  std::shared_ptr<Dialogs> dialogs_;
  CurlTransport http_;
  std::atomic<bool> restartRequested_{false};
  WindowStateService windowState_;
  GtkApplication* application_ = nullptr;
  WebKitWebContext* webContext_ = nullptr;
  GtkWindow* mainWindow_ = nullptr;
  WebKitWebView* mainView_ = nullptr;
  // The session bus on which the application holds its name (none without one).
  GDBusConnection* bus_ = nullptr;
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
  commands_.watchGet = [this] { return IpcReply::json(watchGet(watch_)); };
  commands_.watchSet = [this](const std::optional<std::string>& path) {
    WatchSetOutcome outcome = watchSet(watch_, path);
    return outcome.ok ? IpcReply::json(std::move(outcome.text)) : IpcReply::error(std::move(outcome.text));
  };
  commands_.openFilesDialog = [this] { openFilesDialog(); };
  commands_.importFolderDialog = [this] { importFolderDialog(); };
  commands_.saveExport = [this](std::string bytes, const Headers& headers) {
    // The bytes stay in memory until the user has answered and the write is done.
    auto held = std::make_shared<const std::string>(std::move(bytes));
    dialogs_->pickFiles(saveExportDialogRequest(headers),
                        [this, held](FileDialogAnswer answer) { onExportPathChosen(answer, *held, *dialogs_); });
  };
  ServiceHost services;
  services.openUrl = [this](const std::string& url) { openUrl(url); };
  services.pickFiles = [this](FileDialogRequest request, std::function<void(FileDialogAnswer)> onAnswer) {
    dialogs_->pickFiles(std::move(request), std::move(onAnswer));
  };
  services.startDragging = [this] { startDragging(); };
  services.toggleMaximize = [this] { toggleMaximize(); };
  commands_.serviceCommand = [services](const IpcRequest& request, const Resolver& resolve) {
    return serviceCommand(request, services, resolve);
  };
}

void DesktopApp::openFilesDialog() {
  dialogs_->pickFiles(openFilesDialogRequest(),
                      [this](FileDialogAnswer answer) { onFilesPicked(answer, incoming_, *this); });
}

void DesktopApp::importFolderDialog() {
  dialogs_->pickFiles(importFolderDialogRequest(), [this](FileDialogAnswer answer) {
    if (!answer || answer->empty()) return;
    // Each chosen folder is scanned on a thread of its own; the dialog's thread
    // does not wait for it.
    spawnDetached([this, folder = answer->front()] { importFolderWorker(folder, incoming_, *this); });
  });
}

void DesktopApp::onStartup() {
  if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(application_))) {
    bus_ = G_DBUS_CONNECTION(g_object_ref(bus));
  }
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

  // GTK 3 draws an application window's menu bar only when the application has
  // one as the window is realised: the menu goes in before the first window.
  if (std::optional<std::string> error = installMenuBar()) fatal("Failed to setup app: " + *error);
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
  // The minimum size is the window's, menu bar included.
  GdkGeometry minimum{};
  minimum.min_width = config.minWidth;
  minimum.min_height = config.minHeight;
  gtk_window_set_geometry_hints(window, nullptr, &minimum, GDK_HINT_MIN_SIZE);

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
    if (options_.onMainWindowDrawn) {
      // After the first frame is drawn (the menu bar included), once.
      whenDrawn(window, [this](GtkWindow*) {
        if (mainWindow_) options_.onMainWindowDrawn(mainWindow_);
      });
    }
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
  // The menu bar (with the About item) is installed before the windows exist.
  std::vector<std::string> files = commandLineFiles(arguments_);
  if (!files.empty()) pushIncoming(incoming_, *this, std::move(files), OPEN_SOURCE);

  // The previous run's watched folder, before the watch thread's first poll.
  restoreWatchFolder(watch_, appDataDirectory());
  spawnDetached([this] { watchLoop(watch_, incoming_, *this); });

  if (updater_) {
    spawnDetached([this] {
      std::this_thread::sleep_for(UPDATE_CHECK_DELAY);
      checkForUpdates(*this, false);
    });
  }
  return std::nullopt;
}

std::optional<std::string> DesktopApp::installMenuBar() {
  GMenu* bar = g_menu_new();
  std::map<std::string, std::string> accelerators;  // action name to accelerator
  for (const Submenu& submenu : menuBar()) {
    GMenu* menu = g_menu_new();
    GMenu* section = g_menu_new();
    const auto closeSection = [&] {
      if (g_menu_model_get_n_items(G_MENU_MODEL(section)) > 0) g_menu_append_section(menu, nullptr, G_MENU_MODEL(section));
      g_object_unref(section);
      section = g_menu_new();
    };
    for (const MenuEntry& entry : submenu.entries) {
      if (entry.kind == MenuEntry::Kind::Separator) {
        closeSection();
        continue;
      }
      const std::string name = actionName(entry.id);
      if (!g_action_map_lookup_action(G_ACTION_MAP(application_), name.c_str())) {
        GSimpleAction* action = g_simple_action_new(name.c_str(), nullptr);
        struct Target {
          DesktopApp* app;
          std::string id;
          bool standard;
        };
        g_signal_connect_data(
            action, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, Target* target) {
              if (target->standard) {
                target->app->onStandardItem(target->id);
              } else {
                target->app->onMenuEvent(target->id);
              }
            }),
            new Target{this, entry.id, entry.kind == MenuEntry::Kind::Predefined},
            +[](gpointer data, GClosure*) { delete static_cast<Target*>(data); }, GConnectFlags(0));
        g_action_map_add_action(G_ACTION_MAP(application_), G_ACTION(action));
        g_object_unref(action);
      }
      const std::string detailed = "app." + name;
      g_menu_append(section, entry.label.c_str(), detailed.c_str());
      if (!entry.accelerator.empty()) accelerators[detailed] = gtkAccelerator(entry.accelerator);
    }
    closeSection();
    g_object_unref(section);
    g_menu_append_submenu(bar, submenu.label.c_str(), G_MENU_MODEL(menu));
    g_object_unref(menu);
  }
  for (const auto& [action, accelerator] : accelerators) {
    const char* keys[] = {accelerator.c_str(), nullptr};
    gtk_application_set_accels_for_action(application_, action.c_str(), keys);
  }
  gtk_application_set_menubar(application_, G_MENU_MODEL(bar));
  g_object_unref(bar);
  return std::nullopt;
}

void DesktopApp::onMenuEvent(const std::string& id) {
  const std::string site(config::PRODUCT_SITE_URL);
  if (id == "docs") {
    openUrl(site + "/docs");
  } else if (id == "security") {
    openUrl(site + "/security");
  } else if (id == "demo") {
    emit(LOAD_DEMO_EVENT);
  } else if (id == "updates") {
    spawnDetached([this] { checkForUpdates(*this, true); });
  } else if (id == "open_files") {
    openFilesDialog();
  } else if (id == "import_folder") {
    importFolderDialog();
  }
}

void DesktopApp::onStandardItem(const std::string& kind) {
  if (kind == "about") return showAbout();
  if (kind == "quit") return g_application_quit(G_APPLICATION(application_));
  static const std::map<std::string, const char*> editing = {
      {"undo", WEBKIT_EDITING_COMMAND_UNDO}, {"redo", WEBKIT_EDITING_COMMAND_REDO},
      {"cut", WEBKIT_EDITING_COMMAND_CUT},   {"copy", WEBKIT_EDITING_COMMAND_COPY},
      {"paste", WEBKIT_EDITING_COMMAND_PASTE}, {"select-all", WEBKIT_EDITING_COMMAND_SELECT_ALL},
  };
  if (const auto command = editing.find(kind); command != editing.end()) {
    if (mainView_ != nullptr) webkit_web_view_execute_editing_command(mainView_, command->second);
    return;
  }
  GtkWindow* window = gtk_application_get_active_window(application_);
  if (window == nullptr) window = mainWindow_;
  if (window == nullptr) return;
  if (kind == "close-window") {
    gtk_window_close(window);
  } else if (kind == "minimize") {
    gtk_window_iconify(window);
  } else if (kind == "maximize") {
    gtk_window_is_maximized(window) ? gtk_window_unmaximize(window) : gtk_window_maximize(window);
  } else if (kind == "fullscreen") {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    const bool full = gdk != nullptr && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    full ? gtk_window_unfullscreen(window) : gtk_window_fullscreen(window);
  }
}

void DesktopApp::showAbout() {
  const std::string version = context_.package.version.text();
  // The application's icon, the picture the desktop shows (without a logo GTK
  // draws its missing-image glyph).
  GdkPixbuf* logo = compiledInPixbuf(config::aboutIconPixels(), config::ABOUT_ICON_SIZE);
  gtk_show_about_dialog(mainWindow_, "program-name", context_.productName.c_str(), "version", version.c_str(),
                        "comments", "Local 835/837 reconciliation. 0 bytes of ePHI uploaded.", "website",
                        std::string(config::PRODUCT_SITE_URL).c_str(), "website-label",
                        std::string(config::PRODUCT_SITE_HOST).c_str(), "title",
                        ("About " + context_.productName).c_str(), "logo", logo, nullptr);
  g_object_unref(logo);
  if (options_.onAboutDrawn) {
    // The panel GTK has just shown (it keeps one per parent window).
    g_autoptr(GList) windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next) {
      if (!GTK_IS_ABOUT_DIALOG(item->data) || !gtk_widget_get_mapped(GTK_WIDGET(item->data))) continue;
      whenDrawn(GTK_WINDOW(item->data), options_.onAboutDrawn);
      break;
    }
  }
}

void DesktopApp::openUrl(const std::string& url) {
  onMainThread([url] {
    // The system's default application for the address; a failure is dropped.
    GError* error = nullptr;
    GdkAppLaunchContext* launch = gdk_display_get_app_launch_context(gdk_display_get_default());
    g_app_info_launch_default_for_uri(url.c_str(), G_APP_LAUNCH_CONTEXT(launch), &error);
    g_clear_error(&error);
    g_object_unref(launch);
  });
}

void DesktopApp::startDragging() {
  if (mainWindow_ == nullptr) return;
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(mainWindow_)));
  GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  if (pointer == nullptr) return;
  gint x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(mainWindow_, 1, x, y, GDK_CURRENT_TIME);
}

void DesktopApp::toggleMaximize() {
  if (mainWindow_ == nullptr) return;
  gtk_window_is_maximized(mainWindow_) ? gtk_window_unmaximize(mainWindow_) : gtk_window_maximize(mainWindow_);
}

std::optional<std::string> DesktopApp::install(std::string_view bytes) {
  if (executable_.empty()) return std::string("Could not install the update: the running executable was not found");
  if (std::optional<int> error = replaceFileContent(executable_, bytes, 0755)) {
    return "Could not install the update: " + osErrorText(*error);
  }
  return std::nullopt;
}

void DesktopApp::restart() {
  restartRequested_ = true;
  onMainThread([this] { g_application_quit(G_APPLICATION(application_)); });
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

void DesktopApp::restartIfRequested() {
  if (!restartRequested_) return;
  // Give up the single-instance name before the new release starts, so that it
  // becomes the running instance instead of handing its arguments to this one
  // as a second launch. It is started as a process of its own, with none of
  // this one's descriptors, so this one's web processes end with it.
  // The application is no longer registered once its loop has ended, so the
  // connection kept from the start is used: a release GLib already sent on it
  // goes first, and releasing a name no longer held changes nothing.
  if (bus_ != nullptr) {
    GVariant* released = g_dbus_connection_call_sync(
        bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
        g_variant_new("(s)", context_.identifier.c_str()), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000,
        nullptr, nullptr);
    if (released != nullptr) g_variant_unref(released);
    g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
  }
  std::vector<char*> arguments(argv_, argv_ + argc_);
  arguments[0] = executable_.data();
  arguments.push_back(nullptr);
  GError* error = nullptr;
  if (!g_spawn_async(nullptr, arguments.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error)) {
    fatal("Could not start the updated application: " + std::string(error->message));
  }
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
  const Resolver resolve = resolverFor(std::make_shared<PendingReply>(request, cors));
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
  if (options.updaterSettings) context->plugins["updater"] = *options.updaterSettings;
  const bool updater = config::updaterConfigured(context->plugins);
  CurlTransport::initialise();

  // The application and its states live for the rest of the process: the
  // watch thread, dialog threads and update threads use them until it ends.
  auto* app = new DesktopApp(std::move(*context), updater, std::move(options), argc, argv);
  if (std::optional<std::string> error = app->build()) fatal("error while building Quorvane: " + *error);
  const int code = app->runEventLoop();
  app->restartIfRequested();
  return code;
}

}  // namespace qv::shell
