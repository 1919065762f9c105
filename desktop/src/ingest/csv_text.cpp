#include "csv_text.h"

#include "js_compat.h"

namespace qv {

char sniffCsvDelimiter(std::string_view text) noexcept {
  const std::size_t lf = text.find('\n');
  std::string_view line = lf == std::string_view::npos ? text : text.substr(0, lf);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  static constexpr char kCandidates[4] = {',', '\t', ';', '|'};
  std::size_t counts[4] = {0, 0, 0, 0};
  for (char c : line)
    for (int i = 0; i < 4; ++i)
      if (c == kCandidates[i]) ++counts[i];
  int best = 0;
  for (int i = 1; i < 4; ++i)
    if (counts[i] > counts[best]) best = i;
  return counts[best] == 0 ? ',' : kCandidates[best];
}

namespace {

// A field that, once read, still holds ="text" (a quoted field written as
// "=""text""") gives the text inside.
void unwrapSpreadsheetText(std::string& field) {
  if (field.size() < 3 || field[0] != '=' || field[1] != '"' || field.back() != '"') return;
  const std::string_view inner = std::string_view(field).substr(2, field.size() - 3);
  if (inner.find('"') != std::string_view::npos) return;
  field = std::string(inner);
}

}  // namespace

CsvTable readCsvTable(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  const char delimiter = sniffCsvDelimiter(text);
  CsvTable table;
  CsvRow row;
  std::string field;
  bool inQuotes = false;
  std::size_t line = 1;      // the line being read
  std::size_t rowLine = 1;   // the line the current row started on
  // A field written as ="text": its "=" is held back while the quoted text is
  // read, and given back when anything but the quoted text follows it.
  bool heldEquals = false;
  bool quotedEnded = false;  // the held field's quoted text has ended
  bool spoiled = false;      // and something followed it

  const auto endField = [&] {
    if (heldEquals && (spoiled || !quotedEnded)) field.insert(field.begin(), '=');
    else if (!heldEquals) unwrapSpreadsheetText(field);
    row.push_back(std::move(field));
    field.clear();
    heldEquals = quotedEnded = spoiled = false;
  };
  const auto endRow = [&] {
    endField();
    bool keep = false;
    for (const auto& f : row)
      if (!jsTrim(f).empty()) { keep = true; break; }
    if (keep) {
      table.rows.push_back(std::move(row));
      table.lines.push_back(rowLine);
    }
    row.clear();
    rowLine = line;
  };

  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (inQuotes) {
      if (c == '"') {
        if (i + 1 < n && text[i + 1] == '"') {
          field.push_back('"');
          ++i;
        } else {
          inQuotes = false;
          if (heldEquals) quotedEnded = true;
        }
      } else {
        if (c == '\n' || (c == '\r' && !(i + 1 < n && text[i + 1] == '\n'))) ++line;
        field.push_back(c);
      }
      continue;
    }
    if (c == '"') {
      if (field == "=" && !heldEquals) {
        field.clear();
        heldEquals = true;
      } else if (heldEquals) {
        spoiled = true;
      }
      inQuotes = true;
    } else if (c == delimiter) {
      endField();
    } else if (c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
      ++line;
      endRow();
    } else {
      if (quotedEnded) spoiled = true;
      field.push_back(c);
    }
  }
  if (!field.empty() || !row.empty() || heldEquals) endRow();
  return table;
}

CsvRows parseCsvText(std::string_view text) { return readCsvTable(text).rows; }

}  // namespace qv
