// Test builds only (the automation executable): dialogs answered by a script
// instead of a person. Each dialog is written as a JSON file into a folder
// (dialog-<process>-<n>.json) and answered by the file its member
// "answerFile" names, which the test writes: {"paths": [...]} or
// {"cancel": true} for a file dialog, {"button": <index>} or {"close": true}
// for a message. A message shown without waiting needs no answer.
#pragma once

#include <memory>
#include <string>

#include "lib/dialogs.h"

namespace qv::shell {

std::shared_ptr<Dialogs> makeScriptedDialogs(std::string folder);

}  // namespace qv::shell
