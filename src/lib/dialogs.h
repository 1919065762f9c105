// Native dialogs as the shell's logic sees them: what a file dialog or a
// message dialog asks, and the service that shows them. The GTK service shows
// them on the main thread; the automation build can answer them from a script.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qv::shell {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot, lower case
  bool operator==(const FileFilter&) const = default;
};

struct FileDialogRequest {
  enum class Kind { Open, Folder, Save };
  Kind kind = Kind::Open;
  std::string title;  // empty: the platform's own
  std::optional<FileFilter> filter;
  bool multiple = false;
  std::string proposedName;  // Save only
};

// The chosen paths in the order the dialog gives them, or nothing when the
// dialog was cancelled.
using FileDialogAnswer = std::optional<std::vector<std::string>>;

struct MessageRequest {
  enum class Kind { Info, Error };
  Kind kind = Kind::Info;
  std::string title;
  std::string message;
  std::vector<std::string> buttons;  // the first accepts; one button: "OK"
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // Shows a file dialog without a parent window and returns at once.
  // `onAnswer` runs later on a short-lived thread of its own, never on the main
  // thread, so whatever follows the answer does not block the window.
  virtual void pickFiles(FileDialogRequest request, std::function<void(FileDialogAnswer)> onAnswer) = 0;

  // Shows a message dialog on the main thread and waits for the answer: the
  // index of the chosen button, or nothing when the dialog was closed. Called
  // only from threads other than the main thread.
  virtual std::optional<std::size_t> ask(MessageRequest request) = 0;

  // Shows a message dialog on the main thread without waiting for it.
  virtual void tell(MessageRequest request) = 0;
};

}  // namespace qv::shell
