/*
 * Handles the shell's side of saving an export. The page's proposed name is cleaned into a save
 * dialog request with a type filter, and the bytes are written to the chosen path through
 * replaceFileContent. The outcome becomes the event payload sent to the page. ExportPieces holds
 * the pieces of exports sent in parts: open_ maps each export id to its pieces keyed by offset,
 * and held_ is the sum of their sizes. Every removal goes through drop, so held_ keeps matching
 * what open_ holds. The caller adds pieces, polls dropIdle meanwhile, and finally calls bytesOf
 * once; bytesOf forgets the export whatever it returns.
 */
#include "incoming/export_saving.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

#include <nlohmann/json.hpp>

#include "incoming/incoming.h"
#include "lib/atomic_file.h"
#include "lib/utf8.h"

namespace qv::shell {

namespace {

// exportFileFilter compares a name's extension with each key: a name ending ".xlsx" gets the
// filter labelled "Excel workbook" with the single extension "xlsx".
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kExportFileTypes = {{
    {"xlsx", "Excel workbook"},
    {"docx", "Word document"},
    {"json", "JSON"},
    {"csv", "CSV"},
    {"pdf", "PDF"},
    {"ics", "Calendar"},
    {"iif", "QuickBooks IIF"},
    {"txt", "Text"},
}};

// Tab and bytes 32 to 126 pass. Any other control byte, or any byte of 127 or above (so any
// non-ASCII UTF-8), rejects the whole value. An empty value passes.
bool usableHeaderValue(std::string_view value) {
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte != '\t' && (byte < 32 || byte > 126)) return false;
  }
  return true;
}

// Also true for empty text, since find_first_not_of then gives npos.
bool blank(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }

constexpr std::string_view kIncomplete = "the export's pieces did not all arrive";
constexpr std::string_view kPieceTooLarge = "a piece of the export is larger than 2 MiB";
constexpr std::string_view kTooMuchAtOnce = "the exports being saved at once are too large together; save fewer at a time";

// The pointer refers into the map and stays valid only while the headers are not changed.
const std::string* headerValue(const Headers& headers, std::string_view name) {
  const auto found = headers.find(std::string(name));
  return found == headers.end() ? nullptr : &found->second;
}

// A header's decimal number; nothing when absent, empty, signed or too large.
std::optional<std::uint64_t> headerNumber(const Headers& headers, std::string_view name) {
  // from_chars takes no sign or space, so "+5" and " 5" fail. A trailing byte such as "12a" leaves
  // stop short of end, and a value past 2^64-1 reports an error. Leading zeros pass: "0042" gives
  // 42.
  const std::string* text = headerValue(headers, name);
  if (text == nullptr || text->empty()) return std::nullopt;
  std::uint64_t value = 0;
  const char* end = text->data() + text->size();
  const auto [stop, error] = std::from_chars(text->data(), end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// replaceFileContent gives nothing on success and an error number otherwise. The same reason text
// goes to the dialog and into the SaveEnd, so the page's event says what the user was shown.
SaveEnd saveTo(const std::string& path, const ExportBytes& pieces, Dialogs& dialogs) {
  const std::optional<int> error = replaceFileContent(path, pieces);
  if (!error) return {SaveOutcome::Saved, {}};
  std::string reason = "Could not save file: " + osErrorText(*error);
  dialogs.tell(MessageRequest{MessageRequest::Kind::Error, std::string(SAVE_FAILED_TITLE), reason, {"OK"}});
  return {SaveOutcome::Failed, std::move(reason)};
}

std::string_view outcomeText(SaveOutcome outcome) {
  switch (outcome) {
    case SaveOutcome::Saved: return "saved";
    case SaveOutcome::Cancelled: return "cancelled";
    case SaveOutcome::Failed: return "failed";
  }
  // Reached only by a value outside the three enumerators.
  return "failed";
}

}  // namespace

std::optional<std::string> exportIdOf(const Headers& headers) {
  const std::string* id = headerValue(headers, EXPORT_ID_HEADER);
  // Example: "exp-7" is usable, while "exp_7", an empty value or 65 characters give nothing.
  if (id == nullptr || id->empty() || id->size() > 64) return std::nullopt;
  const bool usable = std::all_of(id->begin(), id->end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  });
  return usable ? std::optional(*id) : std::nullopt;
}

std::string saveEndPayload(std::string_view id, const SaveEnd& end) {
  nlohmann::json payload = {{"id", std::string(id)}, {"outcome", std::string(outcomeText(end.outcome))}};
  // Only a failed save carries "reason", so "saved" and "cancelled" payloads have just id and
  // outcome.
  if (end.outcome == SaveOutcome::Failed) payload["reason"] = end.reason;
  // ASCII only: the text is evaluated in the page as a script's literal.
  return payload.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

// Example: "a/b:c.csv" becomes "abc.csv". Dots stay, so ".." is left for proposedExportName to
// catch.
std::string sanitizeExportName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (const char c : name) {
    if (c != '/' && c != ':' && c != '\\' && c != '\0') out.push_back(c);
  }
  return out;
}

// The byte check runs on the raw header, and the blank and ".." checks run on the cleaned name.
// Example: "../x" cleans to "..x", which still holds "..", and " / " cleans to "  ", which is
// blank; both give DEFAULT_EXPORT_NAME.
std::string proposedExportName(const Headers& headers) {
  const auto header = headers.find(std::string(FILE_NAME_HEADER));
  if (header == headers.end() || !usableHeaderValue(header->second)) return std::string(DEFAULT_EXPORT_NAME);
  std::string name = sanitizeExportName(header->second);
  if (blank(name) || name.find("..") != std::string::npos) return std::string(DEFAULT_EXPORT_NAME);
  return name;
}

std::optional<FileFilter> exportFileFilter(std::string_view name) {
  const std::optional<std::string> extension = fileExtension(name);
  for (const auto& [key, label] : kExportFileTypes) {
    // A name without an extension gives an empty optional, which equals no key, so it gets no
    // filter.
    if (extension == key) return FileFilter{std::string(label), {std::string(key)}};
  }
  return std::nullopt;
}

FileDialogRequest saveExportDialogRequest(const Headers& headers) {
  FileDialogRequest request;
  request.kind = FileDialogRequest::Kind::Save;
  request.proposedName = proposedExportName(headers);
  request.filter = exportFileFilter(request.proposedName);
  return request;
}

SaveEnd onExportPathChosen(const FileDialogAnswer& answer, std::string_view bytes, Dialogs& dialogs) {
  return onExportPathChosen(answer, ExportBytes{std::string(bytes)}, dialogs);
}

SaveEnd onExportPathChosen(const FileDialogAnswer& answer, const ExportBytes& pieces, Dialogs& dialogs) {
  // An answer holding an empty list counts as a cancel. Only the first chosen path is written.
  if (!answer || answer->empty()) return {SaveOutcome::Cancelled, {}};
  return saveTo(answer->front(), pieces, dialogs);
}

// Steps run in this order so that a failure changes as little as it can. A piece without id or
// offset touches nothing. An oversized piece is refused before an entry is made, so it leaves no
// empty export behind. With MAX_OPEN_EXPORTS already open, the export with the oldest lastPiece is
// evicted before the new one is inserted. A repeated offset is refused but keeps the export.
// Example of the budget: with maxUnfinished_ 10, held_ 8 and a 3-byte piece, 11 > 10 drops this
// export and lowers held_ by its bytes.
std::optional<std::string> ExportPieces::add(const Headers& headers, std::string bytes) {
  const std::optional<std::string> id = exportIdOf(headers);
  const std::optional<std::uint64_t> offset = headerNumber(headers, PIECE_OFFSET_HEADER);
  if (!id || !offset) return "an export's piece needs its export's id and its offset";
  auto open = open_.find(*id);
  if (bytes.size() > MAX_EXPORT_PIECE) {
    if (open != open_.end()) drop(open);
    return std::string(kPieceTooLarge);
  }
  if (open == open_.end()) {
    if (open_.size() >= MAX_OPEN_EXPORTS) {
      drop(std::min_element(open_.begin(), open_.end(), [](const auto& a, const auto& b) {
        return a.second.lastPiece < b.second.lastPiece;
      }));
    }
    open = open_.emplace(*id, Open{}).first;
  }
  if (open->second.pieces.count(*offset) != 0) return "a piece of the export arrived twice";
  if (held_ + bytes.size() > maxUnfinished_) {
    drop(open);
    return std::string(kTooMuchAtOnce);
  }
  open->second.lastPiece = now_();
  open->second.bytes += bytes.size();
  held_ += bytes.size();
  open->second.pieces.emplace(*offset, std::move(bytes));
  return std::nullopt;
}

// held_ is lowered before erase because the iterator is no longer usable afterwards.
void ExportPieces::drop(std::map<std::string, Open>::iterator open) {
  held_ -= open->second.bytes;
  open_.erase(open);
}

bool ExportPieces::dropIdle() {
  const Clock::time_point now = now_();
  for (auto open = open_.begin(); open != open_.end();) {
    // The loop iterator moves on before drop erases the entry it left, so erasing never
    // invalidates the loop.
    const auto idle = open++;
    if (now - idle->second.lastPiece >= EXPORT_IDLE_LIMIT) drop(idle);
  }
  return !open_.empty();
}

std::variant<ExportBytes, std::string> ExportPieces::bytesOf(std::string body, const Headers& headers) {
  // Without a size header the body is saved as one piece and no export is looked up.
  if (headerValue(headers, EXPORT_SIZE_HEADER) == nullptr) return ExportBytes{std::move(body)};
  const std::optional<std::string> id = exportIdOf(headers);
  const std::optional<std::uint64_t> size = headerNumber(headers, EXPORT_SIZE_HEADER);
  const auto open = id ? open_.find(*id) : open_.end();
  if (open == open_.end()) return std::string(kIncomplete);
  std::map<std::uint64_t, std::string> pieces = std::move(open->second.pieces);
  // The export is dropped before any check, so a failed reassembly forgets it too.
  drop(open);
  if (!size || !body.empty()) return std::string(kIncomplete);
  ExportBytes bytes;
  std::uint64_t end = 0;
  // Offsets must run on without gap or overlap from 0. Example: pieces of 5 bytes at 0 and 3 bytes
  // at 5 give end 8, so size 8 passes and size 9 is incomplete. A piece at 6 instead of 5 fails at
  // once.
  for (auto& [offset, piece] : pieces) {
    if (offset != end) return std::string(kIncomplete);
    end += piece.size();
    bytes.push_back(std::move(piece));
  }
  if (end != *size) return std::string(kIncomplete);
  return bytes;
}

}  // namespace qv::shell
