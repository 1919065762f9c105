// Saving an export: the page sends the bytes and a proposed file name; the
// shell cleans the name, opens a save dialog filtered by the file's type and
// replies at once. When the user confirms, the bytes are written; a failure is
// shown in a "Save failed" dialog, success is silent.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lib/dialogs.h"
#include "lib/invoke_handler.h"

namespace qv::shell {

inline constexpr std::string_view DEFAULT_EXPORT_NAME = "quorvane_export.bin";
inline constexpr std::string_view FILE_NAME_HEADER = "x-file-name";
inline constexpr std::string_view SAVE_FAILED_TITLE = "Save failed";

// The name without "/", ":", "\" and NUL; every other character stays.
std::string sanitizeExportName(std::string_view name);

// The name to propose: the header's value when every byte is a tab or printable
// ASCII, cleaned; DEFAULT_EXPORT_NAME when the header is absent or unusable,
// when the cleaned name is blank, or when it contains "..".
std::string proposedExportName(const Headers& headers);

// The save dialog's filter for the name's extension (lower-cased), or nothing
// for an extension the application does not export.
std::optional<FileFilter> exportFileFilter(std::string_view name);

// The save dialog: no title, the proposed name, the filter if any.
FileDialogRequest saveExportDialogRequest(const Headers& headers);

// What follows the save dialog's answer: writes the bytes to the chosen path
// (through a temporary file, so a failure leaves an existing file as it was)
// and tells a failure in a "Save failed" dialog. A cancelled dialog does
// nothing.
void onExportPathChosen(const FileDialogAnswer& answer, std::string_view bytes, Dialogs& dialogs);

}  // namespace qv::shell
