#include "platform/main_window.h"

#include <memory>
#include <utility>

#include "lib/ipc_protocol.h"

namespace qv::shell {

namespace {

// No separator is added: a page of "/index.html" becomes APP_ORIGIN followed by "/index.html".
std::string pageUri(std::string_view page) { return std::string(APP_ORIGIN) + std::string(page); }

bool isAppUri(const char* uri) {
  if (uri == nullptr) return false;
  const std::string_view text(uri);
  const std::string prefix = std::string(APP_ORIGIN) + "/";
  // Matches the origin itself or anything under it after a slash; the origin followed directly by
  // "x" fails, because the prefix includes the "/".
  return text == APP_ORIGIN || text.substr(0, prefix.size()) == prefix;
}

// The page never leaves the application's own origin and opens no windows; a
// file dropped on the page reaches its drop handler instead of replacing it.
gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  // Returning FALSE leaves response decisions to WebKit's default handling.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  WebKitURIRequest* target = webkit_navigation_action_get_request(action);
  // Only navigations to the app origin go ahead; new-window actions are ignored whatever their
  // target, and so are navigations to any other URI.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && isAppUri(webkit_uri_request_get_uri(target))) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  // TRUE marks the decision as handled, so the default handler does not run.
  return TRUE;
}

}  // namespace

void whenDrawn(GtkWindow* window, std::function<void(GtkWindow*)> then) {
  struct Watch {
    GtkWindow* window;
    std::function<void(GtkWindow*)> then;
    gulong handler = 0;
  };
  // Allocated on the heap because it must outlive this call; the idle callback takes ownership and
  // deletes it after calling then.
  auto* watch = new Watch{window, std::move(then)};
  watch->handler = g_signal_connect(window, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, Watch* w) -> gboolean {
                                      // Disconnecting inside the first draw makes the watch fire
                                      // once; then runs later from an idle callback rather than in
                                      // the middle of drawing.
                                      g_signal_handler_disconnect(w->window, w->handler);
                                      g_idle_add(+[](gpointer data) -> gboolean {
                                        std::unique_ptr<Watch> done(static_cast<Watch*>(data));
                                        done->then(done->window);
                                        return G_SOURCE_REMOVE;
                                      }, w);
                                      // FALSE lets the draw go on to the other handlers.
                                      return FALSE;
                                    }),
                                    watch);
}

MainWindow::MainWindow(WindowStateService& windowState, bool automation, std::function<void(GtkWindow*)> onDrawn,
                       std::function<void(PageLoss)> onPageLoss)
    : windowState_(windowState),
      automation_(automation),
      onDrawn_(std::move(onDrawn)),
      onPageLoss_(std::move(onPageLoss)) {}

void MainWindow::create(GtkApplication* application, WebKitWebContext* webContext, const config::WindowConfig& config,
                        const std::vector<std::uint8_t>& icon, const std::string& bridgeScript) {
  // The application holds its windows; GTK drops a window when it is destroyed.
  GtkWindow* window = GTK_WINDOW(gtk_application_window_new(application));
  gtk_window_set_title(window, config.title.c_str());
  gtk_window_set_default_size(window, config.width, config.height);
  if (config.centered) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(window, config.resizable);
  gtk_window_set_decorated(window, config.decorations);
  // The buffer must hold exactly size×size pixels of 4 bytes each (8-bit RGBA, rowstride size*4).
  // The pixbuf wraps icon's memory with no free function, which is why icon must outlive the
  // window.
  if (icon.size() == config::DEFAULT_ICON_SIZE * config::DEFAULT_ICON_SIZE * 4) {
    g_autoptr(GdkPixbuf) pixbuf = gdk_pixbuf_new_from_data(icon.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                           config::DEFAULT_ICON_SIZE, config::DEFAULT_ICON_SIZE,
                                                           config::DEFAULT_ICON_SIZE * 4, nullptr, nullptr);
    gtk_window_set_icon(window, pixbuf);
  }

  // These locals are released when create returns, after the view has been given them as
  // construction properties.
  g_autoptr(WebKitUserContentManager) content = webkit_user_content_manager_new();
  g_autoptr(WebKitUserScript) bridge =
      webkit_user_script_new(bridgeScript.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, bridge);

  g_autoptr(WebKitSettings) settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);

  // A floating reference, which the window sinks when the view is added to it.
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", webContext, "user-content-manager",
                                            content, "settings", settings, "is-controlled-by-automation",
                                            automation_ ? TRUE : FALSE, nullptr));
  // Config channels run from 0 to 255 while GdkRGBA takes 0.0 to 1.0, so 255 becomes 1.0 and 128
  // becomes about 0.502.
  const GdkRGBA background{config.background.red / 255.0, config.background.green / 255.0,
                           config.background.blue / 255.0, config.background.alpha / 255.0};
  webkit_web_view_set_background_color(view, &background);
  // The minimum size is the window's, menu bar included.
  GdkGeometry minimum{};
  minimum.min_width = config.minWidth;
  minimum.min_height = config.minHeight;
  gtk_window_set_geometry_hints(window, nullptr, &minimum, GDK_HINT_MIN_SIZE);

  g_signal_connect(view, "decide-policy", G_CALLBACK(decidePolicy), nullptr);
  // Without automation the view's close signal is left unconnected, so closing from the page does
  // not close the window.
  if (automation_) {
    // The driver closes its browsing context through the view.
    g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_window_close), window);
  }

  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  // Saved state is keyed by the window's label and is restored before the window is shown.
  windowState_.restore(window, config.label);

  if (config.label == config::MAIN_WINDOW_LABEL) {
    // Only the main-labelled window is recorded; creating another window with that label replaces
    // both pointers.
    window_ = window;
    view_ = view;
    if (onDrawn_) {
      // After the first frame is drawn (the menu bar included), once.
      whenDrawn(window, [this](GtkWindow*) {
        // window_ is checked again because the main window may be destroyed before the idle
        // callback runs.
        if (window_) onDrawn_(window_);
      });
    }
    // A web process that crashed or was ended for its memory leaves the window
    // showing a page that no longer answers; one the shell ended itself is not
    // a loss to report.
    g_signal_connect(view, "web-process-terminated",
                     G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason reason, MainWindow* self) {
                       // Termination through the API is not reported; a memory-limit end maps to
                       // OutOfMemory and every other reason maps to Crashed.
                       if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || !self->onPageLoss_) return;
                       self->onPageLoss_(reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? PageLoss::OutOfMemory
                                                                                           : PageLoss::Crashed);
                     }),
                     this);
    // Clearing both pointers here is what makes every public method and emit's job skip a window
    // that has gone.
    g_signal_connect_swapped(window, "destroy", G_CALLBACK(+[](MainWindow* self) {
                               self->window_ = nullptr;
                               self->view_ = nullptr;
                             }),
                             this);
  }
  webkit_web_view_load_uri(view, pageUri(config.page).c_str());
  // Only the view is shown here, so the window itself appears only when config.visible is set, and
  // focused has effect only then.
  gtk_widget_show_all(GTK_WIDGET(view));
  if (config.visible) {
    gtk_widget_show(GTK_WIDGET(window));
    if (config.focused) gtk_window_present(window);
  }
}

void MainWindow::present() {
  if (window_ == nullptr) return;
  // Deiconifying first restores a minimised window before it is raised.
  gtk_window_deiconify(window_);
  gtk_window_present(window_);
}

void MainWindow::startDragging() {
  if (window_ == nullptr) return;
  // The default seat's pointer position is the drag origin; without a seat or a pointer no drag
  // starts.
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(window_)));
  GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  if (pointer == nullptr) return;
  gint x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  // Button 1 and the current time start the move as if the primary button were pressed at the
  // pointer's root coordinates.
  gtk_window_begin_move_drag(window_, 1, x, y, GDK_CURRENT_TIME);
}

void MainWindow::reload() {
  if (view_ != nullptr) webkit_web_view_reload(view_);
}

void MainWindow::toggleMaximize() {
  if (window_ == nullptr) return;
  // The choice follows the current state, so two calls leave the window as it was.
  gtk_window_is_maximized(window_) ? gtk_window_unmaximize(window_) : gtk_window_maximize(window_);
}

void MainWindow::emit(std::string_view event, std::string_view payload) {
  struct Job {
    MainWindow* window;
    std::string script;
  };
  // With a null context this runs the job at once on the thread that owns the default context and
  // queues it there otherwise; the destroy notify frees the Job in both cases.
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* job = static_cast<Job*>(data);
        // A page that is not there (yet) misses the event; it pulls the queue
        // when it starts listening.
        if (job->window->view_ != nullptr) {
          webkit_web_view_evaluate_javascript(job->window->view_, job->script.c_str(), -1, nullptr, nullptr,
                                              nullptr, nullptr, nullptr);
        }
        return G_SOURCE_REMOVE;
      },
      new Job{this, eventDispatchScript(event, payload)}, [](gpointer data) { delete static_cast<Job*>(data); });
}

}  // namespace qv::shell
