// The rules every reader of delimited files shares (practice exports, fee
// schedules, bank statements), each in the one place the readers call: the
// code-cell reader, the rows that are no data, the header search below title
// lines, and how a payment's trace is found in a statement.
#include <gtest/gtest.h>

#include "analysis/bank_statement.h"
#include "ingest/code_cells.h"
#include "ingest/header_search.h"
#include "ingest/not_data_rows.h"
#include "ingest/row_skips.h"

namespace qv {
namespace {

using Strings = std::vector<std::string>;

// A code cell's modifiers are two-character tokens right after the code; its
// description is never read as modifiers.
TEST(CodeCells, TheCodeAndTheModifiersWrittenWithIt) {
  const struct {
    const char* cell;
    const char* code;
    Strings modifiers;
  } cases[] = {
      {"99213", "99213", {}},
      {" 97110gp ", "97110", {"GP"}},
      {"97110GP59", "97110", {"GP", "59"}},
      {"99213-25", "99213", {"25"}},
      {"90837:95", "90837", {"95"}},
      {"99213 25", "99213", {"25"}},
      {"97110-GP-59", "97110", {"GP", "59"}},
      {"97140 GP XU KX", "97140", {"GP", "XU", "KX"}},
      {"97161 PT EVAL", "97161", {}},            // a description: PT is a word of it
      {"97110 THER EX", "97110", {}},
      {"99214-25 Office visit est", "99214", {"25"}},  // tied to the code by "-": a modifier
      {"99214 - Office visit est", "99214", {}},
      {"97165 - OT EVAL", "97165", {}},         // a spaced dash sets the description apart
      {"97110 - GP", "97110", {"GP"}},
      {"99213-25 GT Telehealth", "99213", {"25"}},
      {"97110GP THER EX", "97110", {"GP"}},
      {"99214 extra", "99214", {}},
      {"99213GPX", "99213GPX", {}},               // glued to no modifier: as written
      {"G0438", "G0438", {}},
      {"0001F-8P", "0001F", {"8P"}},
      {"OV1-25", "OV1", {}},                      // no procedure code: no modifiers
      {"", "", {}},
  };
  for (const auto& c : cases) {
    const CodeCell cell = readCodeCell(c.cell);
    EXPECT_EQ(cell.code, c.code) << c.cell;
    EXPECT_EQ(cell.modifiers, c.modifiers) << c.cell;
  }
}

TEST(NotDataRows, CodeCellsTotalsAndRowTypes) {
  const struct {
    const char* cell;
    CodeCellKind kind;
  } codes[] = {
      {"99213", CodeCellKind::Code},         {"OV1", CodeCellKind::Code},
      {"", CodeCellKind::Code},              {"TOTAL", CodeCellKind::Total},
      {"Claim Total", CodeCellKind::Total},  {"Sub-Total", CodeCellKind::Total},
      {"SubTotal", CodeCellKind::Total},     {"Page 1 of 1", CodeCellKind::NotACode},
      {"Report generated on 03/01/2026", CodeCellKind::NotACode},
      {"END OF REPORT", CodeCellKind::NotACode}, {"Aetna PPO", CodeCellKind::NotACode},
  };
  for (const auto& c : codes) EXPECT_EQ(codeCellKind(c.cell), c.kind) << c.cell;

  for (const char* cell : {"Total", "TOTALS:", "Grand Total", "Sub Total", "Ending balance as of 01/31/2026",
                           "Beginning Balance", "Available balance"})
    EXPECT_TRUE(labelsTotals(cell)) << cell;
  for (const char* cell : {"", "01/31/2026", "TOTAL HEALTH PLAN EFT", "Balance", "HCCLAIMPMT"})
    EXPECT_EQ(labelsTotals(cell), std::string_view(cell) == "TOTAL HEALTH PLAN EFT") << cell;

  const struct {
    const char* cell;
    RowType type;
  } types[] = {
      {"", RowType::Charge},          {"Charge", RowType::Charge},        {"New Charge", RowType::Charge},
      {"CHG", RowType::Charge},       {"Service", RowType::Charge},       {"Charge Reversal", RowType::Charge},
      {"Ins Paid", RowType::Payment}, {"Pt Copay", RowType::Payment},     {"Contractual", RowType::Adjustment},
      {"Charge Adj", RowType::Adjustment}, {"W/O", RowType::WriteOff},    {"Bad Debt", RowType::WriteOff},
      {"Transfer", RowType::Other},   {"Statement", RowType::Other},
  };
  for (const auto& t : types) EXPECT_EQ(rowTypeOf(t.cell), t.type) << t.cell;
}

// The header is the first of the opening lines a reader takes for one, read
// with that line's own delimiter; the title lines above it come along.
TEST(HeaderSearch, TheHeaderBelowTitlesWithItsOwnDelimiter) {
  const auto isHeader = [](const CsvRow& row) { return row.size() >= 2 && row[0] == "Code" && !holdsData(row); };
  const HeaderedTable found = readTableFromHeader(
      "\xEF\xBB\xBFSchedule, Blue Plan\r\n\r\nCode;Rate, USD\r\n99213;95,00\r\nCode\tRate\n99214\t140.00\n", [](const CsvRow& row) {
        return row.size() == 2 && row[0] == "Code" && row[1] == "Rate";
      });
  ASSERT_TRUE(found.headerFound);
  EXPECT_EQ(found.table.rows, (CsvRows{{"Code", "Rate"}, {"99214", "140.00"}}));
  EXPECT_EQ(found.table.lines, (std::vector<std::size_t>{5, 6}));
  EXPECT_EQ(found.above.rows, (CsvRows{{"Schedule", " Blue Plan"}, {"Code;Rate", " USD"}, {"99213;95", "00"}}));
  EXPECT_EQ(found.above.lines, (std::vector<std::size_t>{1, 3, 4}));

  // None: the text from its first line that holds a delimiter.
  const HeaderedTable none = readTableFromHeader("Title\nCode,2026\n1,2\n", isHeader);
  EXPECT_FALSE(none.headerFound);
  EXPECT_EQ(none.table.rows, (CsvRows{{"Code", "2026"}, {"1", "2"}}));
  EXPECT_EQ(none.table.lines, (std::vector<std::size_t>{2, 3}));
  // A header beyond the opening 20 lines is not looked for.
  std::string late;
  for (int i = 0; i < 20; ++i) late += "note\n";
  EXPECT_FALSE(readTableFromHeader(late + "Code,Rate\n", isHeader).headerFound);
  EXPECT_TRUE(readTableFromHeader(late.substr(5) + "Code,Rate\n", isHeader).headerFound);

  const RowSkips rows = rowsHoldingLines(std::vector<std::size_t>{2, 3, 6}, std::vector<std::size_t>{1, 3, 4, 5, 7},
                                         kNotTextReason);
  EXPECT_EQ(rows.count(), 2u);
  EXPECT_EQ(rows.named()[0].row, 3u);
  EXPECT_EQ(rows.named()[1].row, 6u);
}

// A trace is the same as another once leading zeros are dropped, or when it
// stands in the other as whole pieces; in a description only as whole pieces.
TEST(Traces, LeadingZerosAndWholePieces) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } traces[] = {
      {"0000078901", "78901", true},  {"EFT-0078901", "78901", true}, {"883001234", "1512345678883001234", true},
      {"1520", "15203", false},       {"4433", "7766554433", false},  {"", "", false},
      {"ABC123", "XABC123", true},    // the longer holds six or more
  };
  for (const auto& t : traces) EXPECT_EQ(sameTrace(traceText(t.a), traceText(t.b)), t.same) << t.a << " " << t.b;
  const struct {
    const char* description;
    const char* trace;
    bool found;
  } named[] = {
      {"REMOTE ONLINE DEPOSIT 01/15/2026", "1520", false},
      {"REMOTE ONLINE DEPOSIT CHECK 1520", "1520", true},
      {"CHECK #001520 DEPOSITED", "1520", true},
      {"HCCLAIMPMT TRN*1*883001234*1512345678", "883001234", true},
      {"ACH EFT883001234", "883001234", true},
      {"ACH 8830012345", "883001234", false},
      {"REF 12-34", "12-34", true},
  };
  for (const auto& n : named)
    EXPECT_EQ(namesTrace(traceText(n.description), traceText(n.trace)), n.found) << n.description << " " << n.trace;
}

}  // namespace
}  // namespace qv
