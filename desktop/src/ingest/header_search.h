// Where the header of a delimited file stands. Exports put title lines, a
// report's name, the practice or a summary block above the table: the header is
// looked for in the opening lines, each line's delimiter read from that line,
// and the table is read from the header on with the header's delimiter. One
// search for every reader (practice exports, fee schedules, bank statements);
// each says what a header of its own names.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "csv_text.h"

namespace qv {

// How many opening lines of a file (blank lines counted) the header is looked for in.
inline constexpr std::size_t kHeaderSearchLines = 20;

// A delimited file read from its header on.
struct HeaderedTable {
  // The header row first (when found), then the data rows, each with the line
  // of the file it starts on. Without a header found: the rows from the first
  // line that holds a delimiter (lines above it are titles), the first of them
  // standing as the header.
  CsvTable table;
  bool headerFound = false;
  // The title lines above a header found, as rows (each line read with its own
  // delimiter), with their lines.
  CsvTable above;
};

// Reads the text from the first of its opening lines that `isHeader` accepts
// (the line read alone as a row, with its own delimiter), with that line's
// delimiter. A leading byte-order mark is dropped.
HeaderedTable readTableFromHeader(std::string_view text, const std::function<bool(const CsvRow&)>& isHeader);

// A row with a cell that reads as a date or an amount: data, never a header.
bool holdsData(const CsvRow& row);

}  // namespace qv
