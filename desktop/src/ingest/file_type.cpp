#include "file_type.h"

#include "js_compat.h"
#include "x12_tokenizer.h"

namespace qv {

namespace {

constexpr std::size_t kSniffLength = 4000;  // characters (UTF-16 units)

// Whether the sniffed text reads as text and not as binary data decoded as
// windows-1252 (random bytes hold a NUL every 256 bytes, and one control
// character in eight): no NUL, and at most one character in 32 a control
// character other than tab, line feed, carriage return, vertical tab or form
// feed. A stray end-of-file mark or escape in a short text passes.
bool readsAsText(std::string_view head) {
  std::size_t characters = 0, controls = 0;
  for (std::size_t i = 0; i < head.size(); ++i) {
    const auto c = static_cast<unsigned char>(head[i]);
    if (c == 0) return false;
    if ((c & 0xC0) != 0x80) ++characters;  // UTF-8 continuation bytes are parts of a character
    const bool c0 = c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f';
    // U+0080 to U+009F (windows-1252 leaves five bytes undefined, decoded as these).
    const bool c1 = c == 0xC2 && i + 1 < head.size() && static_cast<unsigned char>(head[i + 1]) <= 0x9F;
    if (c0 || c == 0x7F || c1) ++controls;
  }
  return controls * 32 <= characters;
}

// Whether the text at `pos` starts a segment: the text's start, or a segment
// terminator ("~", a line break, or another character that is neither a
// letter, a digit nor a blank) before it, blanks between allowed.
bool startsSegment(std::string_view text, std::size_t pos) noexcept {
  while (pos > 0 && (text[pos - 1] == ' ' || text[pos - 1] == '\t')) --pos;
  if (pos == 0) return true;
  const char before = text[pos - 1];
  const bool wordChar = (before >= 'A' && before <= 'Z') || (before >= 'a' && before <= 'z') || isAsciiDigit(before);
  return !wordChar && before != '|' && before != ',' && before != ';';
}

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

namespace {

// The sniffed type; for an unknown text also whether it may be a delimited
// report whose first lines are a title (no X12 transaction in it, it reads as
// text, and its first line holds no delimiter).
struct Sniffed {
  FileType type = FileType::Unknown;
  bool firstLineUndelimited = false;
};

Sniffed sniff(std::string_view text) {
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
    const std::string_view type = head.substr(digits, 3);
    // Another transaction set stands at a segment's start; "ST|396" inside a
    // delimited row ("OFFICE VISIT EST|39644") is no transaction.
    sawTransaction = sawTransaction || startsSegment(head, p);
    if (type == "835") return {FileType::X835};
    if (type == "837") return {FileType::X837};
    if (type == "277" || type == "999") return {FileType::Ack};
  }
  if (sawTransaction) return {};
  // A CSV: a text whose first line holds a comma, a tab or a semicolon and
  // ends with a line feed within the sniffed characters.
  const std::size_t lf = head.find('\n');
  if (lf == std::string_view::npos || !readsAsText(head)) return {};
  if (head.substr(0, lf).find_first_of(",\t;") == std::string_view::npos) return {FileType::Unknown, true};
  return {FileType::Csv};
}

}  // namespace

FileType sniffFileType(std::string_view text) { return sniff(text).type; }

bool mayBeTitledCsv(std::string_view text) { return sniff(text).firstLineUndelimited; }

}  // namespace qv
