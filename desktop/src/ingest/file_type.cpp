#include "file_type.h"

#include "js_compat.h"
#include "x12_tokenizer.h"

namespace qv {

namespace {

constexpr std::size_t kSniffLength = 4000;  // characters (UTF-16 units)

}  // namespace

std::string_view fileTypeName(FileType type) noexcept {
  switch (type) {
    case FileType::X835: return "835";
    case FileType::X837: return "837";
    case FileType::Ack: return "ack";
    case FileType::Csv: return "csv";
    case FileType::Unknown: break;
  }
  return "unknown";
}

FileType sniffFileType(std::string_view text) {
  const std::string_view head = text.substr(0, utf16Advance(text, kSniffLength));
  // "ST", a separator and three digits, anywhere. Besides "*", "|" and "^" the
  // element separator that an ISA envelope declares counts too (a file may use
  // "~"). A place whose digits name no known type (an "ST" that ends a sender
  // id and is followed by a date, say) does not stop the search.
  std::string isaSeparator = "*";
  if (const auto detected = detectDelimiters(head); detected.hasIsa) isaSeparator = detected.delimiters.element;
  bool sawTransaction = false;
  for (std::size_t p = head.find("ST"); p != std::string_view::npos; p = head.find("ST", p + 1)) {
    const char sep = p + 2 < head.size() ? head[p + 2] : '\0';
    std::size_t digits = p + 3;
    if (head.compare(p + 2, isaSeparator.size(), isaSeparator) == 0) digits = p + 2 + isaSeparator.size();
    else if (sep != '*' && sep != '|' && sep != '^') continue;
    if (digits + 3 > head.size()) break;
    if (!isAsciiDigit(head[digits]) || !isAsciiDigit(head[digits + 1]) || !isAsciiDigit(head[digits + 2])) continue;
    sawTransaction = true;
    const std::string_view type = head.substr(digits, 3);
    if (type == "835") return FileType::X835;
    if (type == "837") return FileType::X837;
    if (type == "277" || type == "999") return FileType::Ack;
  }
  if (sawTransaction) return FileType::Unknown;
  // A CSV: a first line that holds a comma, a tab or a semicolon and ends with
  // a line feed within the sniffed characters.
  const std::size_t lf = head.find('\n');
  if (lf == std::string_view::npos) return FileType::Unknown;
  const std::string_view firstLine = head.substr(0, lf);
  return firstLine.find_first_of(",\t;") != std::string_view::npos ? FileType::Csv : FileType::Unknown;
}

}  // namespace qv
