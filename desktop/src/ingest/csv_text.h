// Delimited text (CSV and its tab, semicolon and pipe variants) to rows of fields.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

using CsvRow = std::vector<std::string>;
using CsvRows = std::vector<CsvRow>;

// The rows of a delimited text with the line of the file each starts on, so
// that a message names a row by the line a person finds it on, blank lines and
// line breaks inside quoted fields counted.
struct CsvTable {
  CsvRows rows;
  std::vector<std::size_t> lines;  // lines[i]: the line (from 1) rows[i] starts on
};

// The most frequent of ",", TAB, ";", "|" on the first line (ties to the earlier
// one); "," when none occurs.
char sniffCsvDelimiter(std::string_view text) noexcept;

// Splits the text into rows of untrimmed fields; rows whose fields are all blank
// are dropped. A cell written for spreadsheets as ="text" (so that leading
// zeros survive) reads as the text inside it. Never fails.
CsvTable readCsvTable(std::string_view text);

// The rows of readCsvTable alone.
CsvRows parseCsvText(std::string_view text);

}  // namespace qv
