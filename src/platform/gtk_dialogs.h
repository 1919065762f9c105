// Native dialogs on GTK: GtkFileChooserNative for the file dialogs (the
// desktop portal where there is one) and GtkMessageDialog for messages, all
// shown on the main thread without a parent window.
#pragma once

#include "lib/dialogs.h"

namespace qv::shell {

class GtkDialogs final : public Dialogs {
 public:
  void pickFiles(FileDialogRequest request, std::function<void(FileDialogAnswer)> onAnswer) override;
  std::optional<std::size_t> ask(MessageRequest request) override;
  void tell(MessageRequest request) override;
};

// Runs `job` on the main thread: at once when called there, else posted to it.
void onMainThread(std::function<void()> job);

}  // namespace qv::shell
