#include "csv_text.h"

namespace qv {

void appendQuotedCsv(std::string& out, std::string_view value, bool guard) {
  out.push_back('"');
  if (guard && !value.empty() && isFormulaTrigger(value.front())) out.push_back('\'');
  for (const char c : value) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

void appendCsvCell(std::string& out, std::string_view value) {
  const bool quote = (!value.empty() && isFormulaTrigger(value.front())) ||
                     value.find_first_of("\",\r\n") != std::string_view::npos;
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
