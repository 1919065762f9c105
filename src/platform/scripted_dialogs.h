// Test builds only (the automation executable): dialogs answered by a script
// instead of a person. Each dialog is written as dialog-<n>.json into a folder
// and answered by the file answer-<n>.json that the test puts beside it:
// {"paths": [...]} or {"cancel": true} for a file dialog, {"button": <index>}
// or {"close": true} for a message. A message shown without waiting needs no
// answer.
#pragma once

#include <memory>
#include <string>

#include "lib/dialogs.h"

namespace qv::shell {

std::shared_ptr<Dialogs> makeScriptedDialogs(std::string folder);

}  // namespace qv::shell
