#include "header_search.h"

#include "dates.h"
#include "js_compat.h"
#include "money.h"

namespace qv {

namespace {

// The end of the line that starts at `pos` (before its CR LF, LF or CR) and
// where the next line starts.
std::pair<std::size_t, std::size_t> lineAt(std::string_view text, std::size_t pos) {
  const std::size_t end = std::min(text.find_first_of("\r\n", pos), text.size());
  if (end == text.size()) return {end, end};
  return {end, end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1)};
}

bool holdsDelimiter(std::string_view line) { return line.find_first_of(",\t;|") != std::string_view::npos; }

// A table read from byte `start` of the text, which stands on line `line`.
CsvTable tableFrom(std::string_view text, std::size_t start, std::size_t line) {
  CsvTable table = readCsvTable(text.substr(start));
  for (auto& l : table.lines) l += line - 1;
  return table;
}

}  // namespace

bool holdsData(const CsvRow& row) {
  for (const auto& cell : row) {
    const std::string_view text = jsTrim(cell);
    bool digits = false;
    for (const char c : text) digits = digits || isAsciiDigit(c);
    if (digits && (!normalizeCsvDate(text).empty() || parseCsvMoneyOrNull(bareAmountText(text)))) return true;
  }
  return false;
}

HeaderedTable readTableFromHeader(std::string_view text, const std::function<bool(const CsvRow&)>& isHeader) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  HeaderedTable out;
  std::size_t firstDelimited = std::string_view::npos, firstDelimitedLine = 1;
  std::size_t line = 1;
  CsvTable titles;
  for (std::size_t pos = 0; pos < text.size() && line <= kHeaderSearchLines; ++line) {
    const auto [end, next] = lineAt(text, pos);
    const std::string_view content = text.substr(pos, end - pos);
    if (holdsDelimiter(content)) {
      if (firstDelimited == std::string_view::npos) {
        firstDelimited = pos;
        firstDelimitedLine = line;
      }
      const CsvRows rows = parseCsvText(content);
      if (!rows.empty() && isHeader(rows.front())) {
        out.table = tableFrom(text, pos, line);
        out.headerFound = true;
        out.above = std::move(titles);
        return out;
      }
      if (!rows.empty()) {
        titles.rows.push_back(rows.front());
        titles.lines.push_back(line);
      }
    } else if (!jsTrim(content).empty()) {
      titles.rows.push_back({std::string(content)});
      titles.lines.push_back(line);
    }
    if (next == pos) break;
    pos = next;
  }
  if (firstDelimited == std::string_view::npos) {
    out.table = readCsvTable(text);
  } else {
    out.table = tableFrom(text, firstDelimited, firstDelimitedLine);
  }
  return out;
}

}  // namespace qv
