// The web context the application's page runs in: its storage (local storage,
// IndexedDB) and cache in folders of the application's own, which survive a
// restart; the app:// scheme that serves the embedded front end, each page with
// its content security policy; the ipc:// scheme of the page's commands; both
// schemes registered as secure and CORS-enabled. With automation (the window
// tests) WebKitWebDriver may drive the main window's view.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "app_config.h"
#include "platform/gobject_ptr.h"
#include "platform/ipc_bridge.h"
#include "platform/main_window.h"

namespace qv::shell {

// `context`, `ipc` and `automated` outlive the web context; `automated` is
// null without automation.
GObjectPtr<WebKitWebContext> newWebContext(const std::string& dataFolder, const std::string& cacheFolder,
                                           const config::AppContext& context, IpcBridge& ipc,
                                           MainWindow* automated);

}  // namespace qv::shell
