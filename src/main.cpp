// quorvane-desktop: the desktop application. Built a second time with
// QV_AUTOMATION for the window tests, where the flag --automation lets
// WebKitWebDriver drive the main view.
#include <cstring>

#include "lib/process.h"
#include "platform/desktop_app.h"

int main(int argc, char** argv) {
  qv::shell::prepareProcess();
  qv::shell::ShellOptions options;
#ifdef QV_AUTOMATION
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--automation") == 0) options.automation = true;
  }
#endif
  return qv::shell::run(argc, argv, options);
}
