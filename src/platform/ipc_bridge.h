// The ipc:// scheme, through which the page's commands reach the dispatcher.
// Only the main window's page may call, carrying this process's key from the
// application's origin; each request gets exactly one reply, which may come
// later and from another thread (a dialog's answer) and is finished on the main
// thread.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "lib/invoke_handler.h"

namespace qv::shell {

class MainWindow;

class IpcBridge {
 public:
  // `key` is the per-process IPC key the page bridge carries; `window` outlives
  // the bridge.
  IpcBridge(std::string key, CommandBodies commands, const MainWindow& window);
  IpcBridge(const IpcBridge&) = delete;
  IpcBridge& operator=(const IpcBridge&) = delete;

  const std::string& key() const { return key_; }

  // Answers one request of the scheme; main thread.
  void serve(WebKitURISchemeRequest* request);

 private:
  std::string key_;
  CommandBodies commands_;
  const MainWindow& window_;
};

}  // namespace qv::shell
