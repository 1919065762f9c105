// Saving an export: the page sends the bytes and a proposed file name; the
// shell cleans the name, opens a save dialog filtered by the file's type and
// replies at once, once it holds the bytes. When the user confirms, the bytes
// are written; a failure is shown in a "Save failed" dialog. How the save
// ended (written, cancelled in the dialog, or failed) then goes to the page as
// the event EXPORT_OUTCOME_EVENT, named by the id the page gave the save in
// `x-export-id`, so that the page says an export was saved only once it was.
// The reply itself does not wait for the dialog: the page sends the pieces of
// a few exports at once, and an export waiting for the user at its dialog
// must not hold one of those turns.
//
// A large export arrives in pieces of a few megabytes instead of one body: the
// page's thread copies each body it sends whole, and WebKit hands several
// smaller bodies over side by side much faster than one large one. Each piece
// is a `save_export_part` request naming the export (an id the page chose) and
// the piece's offset in the file; the pieces may arrive in any order. The
// `save_export` that follows names the export and its size instead of carrying
// the bytes. Once `save_export` took an export's pieces, they no longer count
// among the unfinished exports, whatever the dialog's answer.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lib/dialogs.h"
#include "lib/invoke_handler.h"
#include "lib/ipc_protocol.h"

namespace qv::shell {

inline constexpr std::string_view DEFAULT_EXPORT_NAME = "quorvane_export.bin";
inline constexpr std::string_view FILE_NAME_HEADER = "x-file-name";
inline constexpr std::string_view SAVE_FAILED_TITLE = "Save failed";
inline constexpr std::string_view EXPORT_ID_HEADER = "x-export-id";
inline constexpr std::string_view PIECE_OFFSET_HEADER = "x-piece-offset";
inline constexpr std::string_view EXPORT_SIZE_HEADER = "x-export-size";
// The event that tells the page how a save it named ended.
inline constexpr std::string_view EXPORT_OUTCOME_EVENT = "quorvane://export-outcome";
// Exports whose pieces are kept at once: a new one beyond these drops the one
// that received a piece least recently, so that pieces the page gave up on do
// not hold memory for long. The page sends the pieces of no more exports at
// once (`EXPORTS_IN_PIECES` in its bridge).
inline constexpr std::size_t MAX_OPEN_EXPORTS = 4;
// What the unfinished exports may hold in all; a piece beyond it is refused.
inline constexpr std::uint64_t MAX_UNFINISHED_BYTES = std::uint64_t{1} << 30;
// An unfinished export that receives no piece for this long is taken for
// abandoned (the page stopped or was reloaded halfway) and dropped. The page
// sends an export's pieces one right after another.
inline constexpr std::chrono::seconds EXPORT_IDLE_LIMIT{60};

// An export's content: the pieces written one after another.
using ExportBytes = std::vector<std::string>;

// The pieces of the exports that arrive in pieces, until their `save_export`.
class ExportPieces {
 public:
  using Clock = std::chrono::steady_clock;
  // `now` tells the time; `maxUnfinished` is what the unfinished exports may hold in all.
  explicit ExportPieces(std::function<Clock::time_point()> now = Clock::now,
                        std::uint64_t maxUnfinished = MAX_UNFINISHED_BYTES)
      : now_(std::move(now)), maxUnfinished_(maxUnfinished) {}

  // Keeps a piece. The error text when the headers do not name an export (1 to
  // 64 letters, digits or "-") and an offset (decimal digits), when a piece
  // at that offset arrived already, when the piece is larger than
  // MAX_EXPORT_PIECE, or when it would take the unfinished exports past what
  // they may hold in all; the last two also drop the export, which can no
  // longer be saved whole.
  std::optional<std::string> add(const Headers& headers, std::string bytes);

  // What `save_export` saves: its body, or, when its headers give a size
  // (`x-export-size`), the pieces of the export they name, in order, provided
  // they make up exactly that size (the error text otherwise). The named
  // export is forgotten either way.
  std::variant<ExportBytes, std::string> bytesOf(std::string body, const Headers& headers);

  // Drops the exports that received no piece for EXPORT_IDLE_LIMIT. True
  // while any export is still unfinished (so the caller looks again later).
  bool dropIdle();

  // The bytes the unfinished exports hold.
  std::uint64_t heldBytes() const { return held_; }

 private:
  struct Open {
    Clock::time_point lastPiece;
    std::uint64_t bytes = 0;
    std::map<std::uint64_t, std::string> pieces;  // by offset
  };
  void drop(std::map<std::string, Open>::iterator open);

  std::function<Clock::time_point()> now_;
  std::uint64_t maxUnfinished_;
  std::map<std::string, Open> open_;
  std::uint64_t held_ = 0;
};

// How a save that reached the save dialog ended.
enum class SaveOutcome { Saved, Cancelled, Failed };

struct SaveEnd {
  SaveOutcome outcome = SaveOutcome::Cancelled;
  // Failed only: what the "Save failed" dialog says.
  std::string reason;
  bool operator==(const SaveEnd&) const = default;
};

// The id the page gave a save or an export in pieces (`x-export-id`: 1 to 64
// letters, digits or "-"); nothing when absent or unusable.
std::optional<std::string> exportIdOf(const Headers& headers);

// The payload of EXPORT_OUTCOME_EVENT, as JSON text: {"id", "outcome"} with
// the outcome "saved", "cancelled" or "failed", and "reason" when failed.
std::string saveEndPayload(std::string_view id, const SaveEnd& end);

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
// and tells a failure in a "Save failed" dialog. A cancelled dialog writes
// nothing. Returns how the save ended.
SaveEnd onExportPathChosen(const FileDialogAnswer& answer, std::string_view bytes, Dialogs& dialogs);
SaveEnd onExportPathChosen(const FileDialogAnswer& answer, const ExportBytes& pieces, Dialogs& dialogs);

}  // namespace qv::shell
