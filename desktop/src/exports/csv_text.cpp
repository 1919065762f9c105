#include "csv_text.h"

namespace qv {

namespace {

// Whether the text holds a character that makes a CSV field quoted. A plain
// loop: find_first_of would look each character up in the set by a call of its
// own, the largest cost of a large CSV export.
bool needsQuotes(std::string_view value) noexcept {
  for (const char c : value) {
    if (c == '"' || c == ',' || c == '\r' || c == '\n') return true;
  }
  return false;
}

}  // namespace

void appendQuotedCsv(std::string& out, std::string_view value, bool guard) {
  out.push_back('"');
  if (guard && !value.empty() && isFormulaTrigger(value.front())) out.push_back('\'');
  // Runs between double quotes are copied whole; each double quote is doubled.
  for (std::size_t quote = value.find('"'); quote != std::string_view::npos; quote = value.find('"')) {
    out.append(value.substr(0, quote + 1)).push_back('"');
    value.remove_prefix(quote + 1);
  }
  out.append(value).push_back('"');
}

void appendCsvCell(std::string& out, std::string_view value) {
  const bool quote = (!value.empty() && isFormulaTrigger(value.front())) || needsQuotes(value);
  if (quote) appendQuotedCsv(out, value, true);
  else out.append(value);
}

std::string csvCell(std::string_view value) {
  std::string out;
  appendCsvCell(out, value);
  return out;
}

std::string csvCell(std::int64_t value) { return csvCell(std::to_string(value)); }

std::string centsText(std::optional<Cents> cents) { return cents ? centsToDecimal(*cents) : std::string(); }

}  // namespace qv
