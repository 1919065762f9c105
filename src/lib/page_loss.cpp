/*
 * Builds the dialog shown after the page is lost and reads the user's answer from it.
 */
#include "lib/page_loss.h"

namespace qv::shell {

namespace {

struct PageLossText {
  PageLoss loss;
  const char* cause;
};

constexpr PageLossText PAGE_LOSS_TEXTS[] = {
    {PageLoss::Crashed, "Quorvane's window stopped unexpectedly."},
    {PageLoss::OutOfMemory, "Quorvane's window ran out of memory and was stopped."},
};

// Index of "Reload" in the buttons pageLossMessage lists; the two must stay in step.
constexpr std::size_t RELOAD_BUTTON = 0;

}  // namespace

MessageRequest pageLossMessage(PageLoss loss) {
  std::string cause;
  for (const PageLossText& text : PAGE_LOSS_TEXTS)
    if (text.loss == loss) cause = text.cause;
  return MessageRequest{MessageRequest::Kind::Error, "The window stopped",
                        cause + " The files you had loaded are closed: reload the window and load them again.",
                        {"Reload", "Quit"}};
}

bool reloadAfterPageLoss(std::optional<std::size_t> answer) { return !answer || *answer == RELOAD_BUTTON; }

}  // namespace qv::shell
