// Delimited text (CSV and its tab, semicolon and pipe variants) to rows of fields.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

using CsvRow = std::vector<std::string>;
using CsvRows = std::vector<CsvRow>;

// The most frequent of ",", TAB, ";", "|" on the first line (ties to the earlier
// one); "," when none occurs.
char sniffCsvDelimiter(std::string_view text) noexcept;

// Splits the text into rows of untrimmed fields; rows whose fields are all blank
// are dropped. Never fails.
CsvRows parseCsvText(std::string_view text);

}  // namespace qv
