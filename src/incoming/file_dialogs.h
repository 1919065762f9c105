// The open-files and import-folder dialogs: what they ask, what follows the
// answer, and the scan of a chosen folder for EDI and CSV files. Three
// extension rules exist and stay apart: the open dialog's filter (below), the
// folder scan (CSV by name, else an EDI extension and the content test) and the
// watched folder (EDI extensions and the content test, never CSV).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "incoming/incoming.h"
#include "lib/dialogs.h"

namespace qv::shell {

inline constexpr std::array<std::string_view, 13> OPEN_DIALOG_EXTENSIONS = {
    "835", "837", "277", "999", "era", "edi", "x12", "txt", "zip", "csv", "dat", "ack", "rsp"};
inline constexpr std::string_view OPEN_DIALOG_TITLE = "Open 835 / 837 / 277CA / 999 / PM CSV files";
inline constexpr std::string_view OPEN_DIALOG_FILTER = "EDI & Billing Files";
inline constexpr std::string_view IMPORT_FOLDER_TITLE = "Import existing 835 / 837 / 277CA / 999 files from a folder";

inline constexpr int SCAN_MAX_DEPTH = 4;  // the chosen folder is level 0
inline constexpr std::size_t SCAN_MAX_FILES = 500;

// Several files, one filter with OPEN_DIALOG_EXTENSIONS.
FileDialogRequest openFilesDialogRequest();

// One folder, no filter.
FileDialogRequest importFolderDialogRequest();

// Collects the usable files below `folder`, depth first in byte order of the
// names, down to SCAN_MAX_DEPTH levels and at most SCAN_MAX_FILES paths. Hidden
// entries, symbolic links, empty files and files over MAX_INCOMING_FILE_SIZE
// are skipped; a CSV file is taken by its name, any other file needs an EDI
// extension and EDI content.
void scanFolder(const std::string& folder, int depth, std::vector<std::string>& list);

// The scan of a chosen folder from level 0.
std::vector<std::string> importFolderFiles(const std::string& folder);

// What follows the open dialog's answer: the chosen files are queued with
// source "open"; a cancelled dialog queues nothing.
void onFilesPicked(const FileDialogAnswer& answer, Incoming& incoming, EventSink& events);

// The scan thread's body: scans and queues what it found with source "open".
void importFolderWorker(const std::string& folder, Incoming& incoming, EventSink& events);

}  // namespace qv::shell
