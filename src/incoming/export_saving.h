// Saving an export: the page sends the bytes and a proposed file name; the
// shell cleans the name, opens a save dialog filtered by the file's type and
// replies at once. When the user confirms, the bytes are written; a failure is
// shown in a "Save failed" dialog, success is silent.
//
// A large export arrives in pieces of a few megabytes instead of one body: the
// page's thread copies each body it sends whole, and WebKit hands several
// smaller bodies over side by side much faster than one large one. Each piece
// is a `save_export_part` request naming the export (an id the page chose) and
// the piece's offset in the file; the pieces may arrive in any order. The
// `save_export` that follows names the export and its size instead of carrying
// the bytes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lib/dialogs.h"
#include "lib/invoke_handler.h"

namespace qv::shell {

inline constexpr std::string_view DEFAULT_EXPORT_NAME = "quorvane_export.bin";
inline constexpr std::string_view FILE_NAME_HEADER = "x-file-name";
inline constexpr std::string_view SAVE_FAILED_TITLE = "Save failed";
inline constexpr std::string_view EXPORT_ID_HEADER = "x-export-id";
inline constexpr std::string_view PIECE_OFFSET_HEADER = "x-piece-offset";
inline constexpr std::string_view EXPORT_SIZE_HEADER = "x-export-size";
// Exports whose pieces are kept at once: a new one beyond these drops the one
// opened first, so that pieces the page gave up on do not hold memory for long.
inline constexpr std::size_t MAX_OPEN_EXPORTS = 4;

// An export's content: the pieces written one after another.
using ExportBytes = std::vector<std::string>;

// The pieces of the exports that arrive in pieces, until their `save_export`.
class ExportPieces {
 public:
  // Keeps a piece. The error text when the headers do not name an export (1 to
  // 64 letters, digits or "-") and an offset (decimal digits), or when a piece
  // at that offset arrived already.
  std::optional<std::string> add(const Headers& headers, std::string bytes);

  // What `save_export` saves: its body, or, when its headers name an export,
  // that export's pieces in order, provided they make up exactly the size the
  // headers give (the error text otherwise). The named export is forgotten
  // either way.
  std::variant<ExportBytes, std::string> bytesOf(std::string body, const Headers& headers);

 private:
  struct Open {
    std::uint64_t opened = 0;
    std::map<std::uint64_t, std::string> pieces;  // by offset
  };
  std::map<std::string, Open> open_;
  std::uint64_t opened_ = 0;
};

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
void onExportPathChosen(const FileDialogAnswer& answer, const ExportBytes& pieces, Dialogs& dialogs);

}  // namespace qv::shell
