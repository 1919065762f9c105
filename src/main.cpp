// quorvane-desktop: the desktop application. Built a second time with
// QV_AUTOMATION for the window tests, where the flag --automation lets
// WebKitWebDriver drive the main view, QV_TEST_DIALOGS names a folder through
// which the test answers the native dialogs, and QV_TEST_UPDATER holds an
// updater entry (test key, local feed on the loopback address), and
// QV_TEST_WIDGETS names a file into which the drawn main window's menu bar is
// described, and QV_TEST_ABOUT the files into which the drawn About panel is
// described and photographed. The shipped
// executable contains none of this.
#include <cstdlib>
#include <cstring>

#include "lib/process.h"
#include "platform/desktop_app.h"
#ifdef QV_AUTOMATION
#include "platform/scripted_dialogs.h"
#include "platform/widget_probe.h"
#endif

int main(int argc, char** argv) {
  qv::shell::prepareProcess();
  qv::shell::ShellOptions options;
#ifdef QV_AUTOMATION
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--automation") == 0) options.automation = true;
  }
  if (const char* folder = std::getenv("QV_TEST_DIALOGS")) options.dialogs = qv::shell::makeScriptedDialogs(folder);
  if (const char* probe = std::getenv("QV_TEST_WIDGETS")) options.onMainWindowDrawn = qv::shell::makeWidgetProbe(probe);
  if (const char* probe = std::getenv("QV_TEST_ABOUT")) options.onAboutDrawn = qv::shell::makeAboutProbe(probe);
  if (const char* updater = std::getenv("QV_TEST_UPDATER")) {
    options.updaterSettings = nlohmann::json::parse(updater);
    options.allowLoopbackHttp = true;
  }
#endif
  return qv::shell::run(argc, argv, options);
}
