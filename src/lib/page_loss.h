// The window's web process ended on its own (it crashed, or the system ended
// it for its memory): the page, its engine and the files it held are gone,
// and the window keeps showing its last picture, which no longer answers. The user is told so and asked to reload the page
// (or quit); the shell never reloads by itself, so a page that fails at every
// start cannot loop.
#pragma once

#include <cstddef>
#include <optional>

#include "lib/dialogs.h"

namespace qv::shell {

enum class PageLoss { Crashed, OutOfMemory };

// The dialog that tells the user: buttons "Reload" and "Quit".
MessageRequest pageLossMessage(PageLoss loss);

// What the user chose: true to reload the page (the first button, or the
// dialog closed), false to quit.
bool reloadAfterPageLoss(std::optional<std::size_t> answer);

}  // namespace qv::shell
