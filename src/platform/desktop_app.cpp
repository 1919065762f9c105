#include "platform/desktop_app.h"

#include <gtk/gtk.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>

#include "app_config.h"
#include "embedded.h"
#include "incoming/export_saving.h"
#include "incoming/file_dialogs.h"
#include "incoming/file_sources.h"
#include "incoming/incoming.h"
#include "incoming/watch.h"
#include "lib/atomic_file.h"
#include "lib/invoke_handler.h"
#include "lib/ipc_protocol.h"
#include "lib/process.h"
#include "lib/service_commands.h"
#include "lib/window_state.h"
#include "platform/app_menu.h"
#include "platform/gobject_ptr.h"
#include "platform/gtk_dialogs.h"
#include "platform/ipc_bridge.h"
#include "platform/main_window.h"
#include "platform/web_context.h"
#include "platform/window_state_service.h"
#include "updates/curl_transport.h"
#include "updates/update_check.h"

namespace qv::shell {

namespace {

// How often unfinished exports are looked at for ones the page abandoned.
constexpr guint EXPORT_IDLE_CHECK_SECONDS = 10;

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

// The application from process start to the end of its event loop: the
// GtkApplication (single instance over D-Bus, files opened with it, a second
// launch's command line), what it assembles at start-up (the web context, the
// menu bar, the windows, the watch thread and the automatic update check), the
// bodies of the page's commands, and installing an update and restarting.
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
        windowState_(appDataDirectory() + "/" + std::string(WINDOW_STATE_FILE), ALL_STATE_FLAGS),
        window_(windowState_, options_.automation, options_.onMainWindowDrawn,
                [this](PageLoss loss) { onPageLoss(loss); }),
        menu_(context_, window_, menuHost(), options_.onAboutDrawn) {}

  std::optional<std::string> build();
  int runEventLoop() { return g_application_run(G_APPLICATION(application_.get()), argc_, argv_); }
  // After the event loop: starts the installed release when an update asked
  // for it; this process then ends.
  void restartIfRequested();

  // Delivers an event to the page; callable from any thread.
  void emit(std::string_view event) override { window_.emit(event); }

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
  void onPageLoss(PageLoss loss);

  std::optional<std::string> setup();
  void onSecondInstance(const std::vector<std::string>& arguments, const std::string& cwd);
  CommandBodies commandBodies();
  MenuHost menuHost();
  void openFilesDialog();
  void importFolderDialog();
  void watchUnfinishedExports();

  config::AppContext context_;
  bool updater_;
  ShellOptions options_;
  int argc_;
  char** argv_;
  std::vector<std::string> arguments_;
  std::string executable_;
  Incoming incoming_;
  Watch watch_;
  ExportPieces exportPieces_;
  // Whether a timer looks for abandoned exports (while any is unfinished).
  bool watchingExports_ = false;
  std::shared_ptr<Dialogs> dialogs_;
  CurlTransport http_;
  std::atomic<bool> restartRequested_{false};
  WindowStateService windowState_;
  MainWindow window_;
  AppMenu menu_;
  std::unique_ptr<IpcBridge> ipc_;
  GObjectPtr<GtkApplication> application_;
  GObjectPtr<WebKitWebContext> webContext_;
  // The session bus on which the application holds its name (none without one).
  GObjectPtr<GDBusConnection> bus_;
};

std::optional<std::string> DesktopApp::build() {
  if (!gtk_init_check(nullptr, nullptr)) return std::string("cannot open display");
  try {
    ipc_ = std::make_unique<IpcBridge>(newIpcKey(), commandBodies(), window_);
  } catch (const std::exception& error) {
    return std::string(error.what());
  }

  application_ = GObjectPtr<GtkApplication>::adopt(gtk_application_new(
      context_.identifier.c_str(),
      static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_OPEN | G_APPLICATION_HANDLES_COMMAND_LINE)));
  GtkApplication* application = application_.get();
  g_signal_connect_swapped(application, "startup", G_CALLBACK(+[](DesktopApp* app) { app->onStartup(); }), this);
  g_signal_connect(application, "command-line",
                   G_CALLBACK(+[](GApplication*, GApplicationCommandLine* commandLine, DesktopApp* app) {
                     return app->onCommandLine(commandLine);
                   }),
                   this);
  g_signal_connect(application, "open",
                   G_CALLBACK(+[](GApplication*, GFile** files, int count, const char*, DesktopApp* app) {
                     app->onOpen(files, count);
                   }),
                   this);
  g_signal_connect_swapped(application, "activate", G_CALLBACK(+[](DesktopApp* app) { app->window_.present(); }),
                           this);
  g_signal_connect_swapped(application, "shutdown", G_CALLBACK(+[](DesktopApp* app) { app->onShutdown(); }), this);
  return std::nullopt;
}

CommandBodies DesktopApp::commandBodies() {
  CommandBodies commands;
  commands.takeIncoming = [this] { return IpcReply::json(takeIncoming(incoming_)); };
  commands.readIncoming = [this](const std::string& path) {
    ReadOutcome outcome = readIncoming(incoming_, path);
    return outcome.ok ? IpcReply::bytes(std::move(outcome.bytes)) : IpcReply::error(std::move(outcome.bytes));
  };
  commands.rereadIncoming = [this](const std::string& path) {
    ReadOutcome outcome = rereadIncoming(incoming_, path);
    return outcome.ok ? IpcReply::bytes(std::move(outcome.bytes)) : IpcReply::error(std::move(outcome.bytes));
  };
  commands.watchGet = [this] { return IpcReply::json(watchGet(watch_)); };
  commands.watchSet = [this](const std::optional<std::string>& path) {
    WatchSetOutcome outcome = watchSet(watch_, path);
    return outcome.ok ? IpcReply::json(std::move(outcome.text)) : IpcReply::error(std::move(outcome.text));
  };
  commands.openFilesDialog = [this] { openFilesDialog(); };
  commands.importFolderDialog = [this] { importFolderDialog(); };
  commands.saveExportPart = [this](std::string bytes, const Headers& headers) {
    const std::optional<std::string> error = exportPieces_.add(headers, std::move(bytes));
    watchUnfinishedExports();
    return error ? IpcReply::error(*error) : IpcReply::null();
  };
  commands.saveExport = [this](std::string body, const Headers& headers) {
    std::variant<ExportBytes, std::string> bytes = exportPieces_.bytesOf(std::move(body), headers);
    if (auto* error = std::get_if<std::string>(&bytes)) return IpcReply::error(std::move(*error));
    // The bytes stay in memory until the user has answered and the write is
    // done; the page then hears how the save it named ended. The reply goes at
    // once: the export no longer counts among the unfinished ones.
    auto held = std::make_shared<const ExportBytes>(std::get<ExportBytes>(std::move(bytes)));
    const std::optional<std::string> id = exportIdOf(headers);
    dialogs_->pickFiles(saveExportDialogRequest(headers), [this, held, id](FileDialogAnswer answer) {
      const SaveEnd end = onExportPathChosen(answer, *held, *dialogs_);
      if (id) window_.emit(EXPORT_OUTCOME_EVENT, saveEndPayload(*id, end));
    });
    return IpcReply::null();
  };
  ServiceHost services;
  services.openUrl = [this](const std::string& url) { openUrl(url); };
  services.pickFiles = [this](FileDialogRequest request, std::function<void(FileDialogAnswer)> onAnswer) {
    dialogs_->pickFiles(std::move(request), std::move(onAnswer));
  };
  services.startDragging = [this] { window_.startDragging(); };
  services.toggleMaximize = [this] { window_.toggleMaximize(); };
  commands.serviceCommand = [services](const IpcRequest& request, const Resolver& resolve) {
    return serviceCommand(request, services, resolve);
  };
  return commands;
}

MenuHost DesktopApp::menuHost() {
  MenuHost host;
  host.openUrl = [this](const std::string& url) { openUrl(url); };
  host.emit = [this](std::string_view event) { emit(event); };
  host.checkForUpdatesNow = [this] { spawnDetached([this] { checkForUpdates(*this, true); }); };
  host.openFilesDialog = [this] { openFilesDialog(); };
  host.importFolderDialog = [this] { importFolderDialog(); };
  return host;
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

void DesktopApp::watchUnfinishedExports() {
  if (watchingExports_) return;
  watchingExports_ = true;
  g_timeout_add_seconds(
      EXPORT_IDLE_CHECK_SECONDS,
      +[](gpointer data) -> gboolean {
        auto* app = static_cast<DesktopApp*>(data);
        if (app->exportPieces_.dropIdle()) return G_SOURCE_CONTINUE;
        app->watchingExports_ = false;
        return G_SOURCE_REMOVE;
      },
      this);
}

void DesktopApp::onStartup() {
  bus_ = GObjectPtr<GDBusConnection>::retain(g_application_get_dbus_connection(G_APPLICATION(application_.get())));
  // The page's storage (local storage, IndexedDB) lives in the application data
  // folder and survives a restart.
  webContext_ = newWebContext(
      appDataDirectory() + "/webview",
      std::string(g_get_user_cache_dir()) + "/" + std::string(config::BUNDLE_IDENTIFIER) + "/webview", context_, *ipc_,
      options_.automation ? &window_ : nullptr);

  // GTK 3 draws an application window's menu bar only when the application has
  // one as the window is realised: the menu goes in before the first window.
  if (std::optional<std::string> error = menu_.install(application_.get())) fatal("Failed to setup app: " + *error);
  const std::string bridgeScript = pageBridgeScript(ipc_->key());
  for (const config::WindowConfig& window : context_.windows) {
    window_.create(application_.get(), webContext_.get(), window, context_.defaultWindowIcon, bridgeScript);
  }

  if (std::optional<std::string> error = setup()) fatal("Failed to setup app: " + *error);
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

void DesktopApp::onPageLoss(PageLoss loss) {
  // Asked on a thread of its own (the dialog waits for the answer); the answer
  // is carried out on the main thread.
  spawnDetached([this, loss] {
    const bool reload = reloadAfterPageLoss(dialogs_->ask(pageLossMessage(loss)));
    onMainThread([this, reload] {
      if (reload) window_.reload();
      else g_application_quit(G_APPLICATION(application_.get()));
    });
  });
}

void DesktopApp::openUrl(const std::string& url) {
  onMainThread([url] {
    // The system's default application for the address; a failure is dropped.
    g_autoptr(GError) error = nullptr;
    g_autoptr(GdkAppLaunchContext) launch = gdk_display_get_app_launch_context(gdk_display_get_default());
    g_app_info_launch_default_for_uri(url.c_str(), G_APP_LAUNCH_CONTEXT(launch), &error);
  });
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
  onMainThread([this] { g_application_quit(G_APPLICATION(application_.get())); });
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
  if (bus_) {
    g_autoptr(GVariant) released = g_dbus_connection_call_sync(
        bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
        g_variant_new("(s)", context_.identifier.c_str()), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000,
        nullptr, nullptr);
    g_dbus_connection_flush_sync(bus_.get(), nullptr, nullptr);
  }
  std::vector<char*> arguments(argv_, argv_ + argc_);
  arguments[0] = executable_.data();
  arguments.push_back(nullptr);
  g_autoptr(GError) error = nullptr;
  if (!g_spawn_async(nullptr, arguments.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error)) {
    fatal("Could not start the updated application: " + std::string(error->message));
  }
}

int DesktopApp::onCommandLine(GApplicationCommandLine* commandLine) {
  if (!g_application_command_line_get_is_remote(commandLine)) return 0;
  int count = 0;
  g_auto(GStrv) argv = g_application_command_line_get_arguments(commandLine, &count);
  const std::vector<std::string> arguments(argv, argv + count);
  const gchar* cwd = g_application_command_line_get_cwd(commandLine);
  onSecondInstance(arguments, cwd != nullptr ? cwd : "");
  return 0;
}

void DesktopApp::onSecondInstance(const std::vector<std::string>& arguments, const std::string& cwd) {
  // Relative names are the second launch's own, so they resolve against its
  // working directory, not this process's.
  std::vector<std::string> files = secondInstanceFiles(arguments, cwd);
  if (!files.empty()) pushIncoming(incoming_, *this, std::move(files), OPEN_SOURCE);
  window_.present();
}

void DesktopApp::onOpen(GFile** files, int count) {
  std::vector<std::string> urls;
  for (int i = 0; i < count; ++i) {
    g_autofree gchar* uri = g_file_get_uri(files[i]);
    if (uri != nullptr) urls.emplace_back(uri);
  }
  std::vector<std::string> paths = openedFilePaths(urls);
  if (!paths.empty()) pushIncoming(incoming_, *this, std::move(paths), OPEN_SOURCE);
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
