#include "incoming/export_saving.h"

#include <array>
#include <utility>

#include "incoming/incoming.h"
#include "lib/atomic_file.h"
#include "lib/utf8.h"

namespace qv::shell {

namespace {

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

bool usableHeaderValue(std::string_view value) {
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte != '\t' && (byte < 32 || byte > 126)) return false;
  }
  return true;
}

bool blank(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }

}  // namespace

std::string sanitizeExportName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (const char c : name) {
    if (c != '/' && c != ':' && c != '\\' && c != '\0') out.push_back(c);
  }
  return out;
}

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

void onExportPathChosen(const FileDialogAnswer& answer, std::string_view bytes, Dialogs& dialogs) {
  if (!answer || answer->empty()) return;
  if (const std::optional<int> error = replaceFileContent(answer->front(), bytes)) {
    dialogs.tell(MessageRequest{MessageRequest::Kind::Error, std::string(SAVE_FAILED_TITLE),
                                "Could not save file: " + osErrorText(*error), {"OK"}});
  }
}

}  // namespace qv::shell
