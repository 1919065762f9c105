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

CsvRows parseCsvText(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  const char delimiter = sniffCsvDelimiter(text);
  CsvRows rows;
  CsvRow row;
  std::string field;
  bool inQuotes = false;

  auto endRow = [&] {
    row.push_back(std::move(field));
    field.clear();
    bool keep = false;
    for (const auto& f : row)
      if (!jsTrim(f).empty()) { keep = true; break; }
    if (keep) rows.push_back(std::move(row));
    row.clear();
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
        }
      } else {
        field.push_back(c);
      }
      continue;
    }
    if (c == '"') {
      inQuotes = true;
    } else if (c == delimiter) {
      row.push_back(std::move(field));
      field.clear();
    } else if (c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
      endRow();
    } else {
      field.push_back(c);
    }
  }
  if (!field.empty() || !row.empty()) endRow();
  return rows;
}

}  // namespace qv
