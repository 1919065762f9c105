/*
 * Answers dialogs through files so that a test script can stand in for a person. show writes each
 * dialog as JSON, named with a per-process token and a counter, and waitForAnswer polls for the
 * matching answer file. ask blocks its calling thread until the answer arrives. pickFiles waits on
 * a detached thread and calls onAnswer from there. tell only writes the dialog and waits for
 * nothing.
 */
#include "platform/scripted_dialogs.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "lib/process.h"

namespace qv::shell {

namespace {

const char* kindName(FileDialogRequest::Kind kind) {
  switch (kind) {
    case FileDialogRequest::Kind::Open: return "open";
    case FileDialogRequest::Kind::Folder: return "folder";
    case FileDialogRequest::Kind::Save: return "save";
  }
  // Reached only for a value outside the three enumerators.
  return "open";
}

class ScriptedDialogs final : public Dialogs {
 public:
  explicit ScriptedDialogs(std::string folder) : folder_(std::move(folder)) {
    std::filesystem::create_directories(folder_);
    // Each process names its dialogs apart, also after it restarted in place.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    token_ = std::to_string(::getpid()) + "-" + std::to_string(now.count());
  }

  void pickFiles(FileDialogRequest request, std::function<void(FileDialogAnswer)> onAnswer) override {
    nlohmann::json shown = {{"kind", kindName(request.kind)},
                            {"title", request.title},
                            {"multiple", request.multiple},
                            {"proposedName", request.proposedName},
                            {"filter", nullptr}};
    // filter stays null when the request has none.
    if (request.filter) shown["filter"] = {{"name", request.filter->name}, {"extensions", request.filter->extensions}};
    const int n = show(shown);
    // onAnswer runs on the detached thread, not the main thread, and the thread uses this, so the
    // object must live until the answer has been read.
    spawnDetached([this, n, onAnswer = std::move(onAnswer)] {
      const nlohmann::json answer = waitForAnswer(n);
      // A cancel wins over paths, and an answer without paths also counts as a cancel.
      if (answer.value("cancel", false) || !answer.contains("paths")) return onAnswer(std::nullopt);
      onAnswer(answer["paths"].get<std::vector<std::string>>());
    });
  }

  std::optional<std::size_t> ask(MessageRequest request) override {
    const nlohmann::json answer = waitForAnswer(show(message(request, true)));
    // Likewise, a close or a missing button gives nullopt; otherwise the index is returned as
    // written.
    if (answer.value("close", false) || !answer.contains("button")) return std::nullopt;
    return answer["button"].get<std::size_t>();
  }

  void tell(MessageRequest request) override { show(message(request, false)); }

 private:
  static nlohmann::json message(const MessageRequest& request, bool waits) {
    return {{"kind", "message"},
            {"level", request.kind == MessageRequest::Kind::Error ? "error" : "info"},
            {"title", request.title},
            {"message", request.message},
            {"buttons", request.buttons},
            {"waits", waits}};
  }

  std::string name(std::string_view kind, int n) const {
    return folder_ + "/" + std::string(kind) + "-" + token_ + "-" + std::to_string(n) + ".json";
  }

  // Writes the dialog under its number (whole, through a rename), with the
  // name of the file that answers it, and returns the number.
  int show(nlohmann::json dialog) {
    // The atomic increment gives each dialog its own number, starting at 1, even across threads.
    const int n = ++count_;
    dialog["answerFile"] = name("answer", n);
    const std::string path = name("dialog", n);
    // Writing to a .tmp name and then renaming means the test sees either no dialog file or a
    // complete one.
    std::ofstream(path + ".tmp") << dialog.dump();
    std::rename((path + ".tmp").c_str(), path.c_str());
    return n;
  }

  nlohmann::json waitForAnswer(int n) const {
    const std::string path = name("answer", n);
    for (;;) {
      std::ifstream in(path);
      if (in) {
        std::stringstream text;
        text << in.rdbuf();
        // Parsing without exceptions: a missing, empty or half-written answer is not an object, so
        // the loop sleeps 50 ms and reads again, with no time limit.
        nlohmann::json answer = nlohmann::json::parse(text.str(), nullptr, false);
        if (answer.is_object()) return answer;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  std::string folder_;
  std::string token_;
  std::atomic<int> count_{0};
};

}  // namespace

std::shared_ptr<Dialogs> makeScriptedDialogs(std::string folder) {
  return std::make_shared<ScriptedDialogs>(std::move(folder));
}

}  // namespace qv::shell
