// The six-sheet workbook's rows from small remittances: what each sheet holds,
// in which order, and what masking changes.
#include <gtest/gtest.h>

#include "analysis_fixtures.h"
#include "exports/workbook.h"

namespace qv {
namespace {

using namespace test;

// A fixed timestamp, because the summary shows it verbatim and the test compares it as text.
constexpr std::string_view kNow = "2026-03-01T14:05:09.123Z";

// The pointers point into `ran.remits` and stay valid only while `ran` lives unchanged.
std::vector<const RemitFile*> files(const Ran& ran) {
  std::vector<const RemitFile*> out;
  for (const auto& f : ran.remits) out.push_back(&f);
  return out;
}

// The cell's text, "" for a text cell without text, "-" for no cell; money as
// cents with "$", numbers as their value.
std::string shown(const XlsxRow& row, std::size_t i) {
  // A column past the row's end and an empty slot both give "-", so a short row and a gap look the
  // same.
  if (i >= row.size() || !row[i]) return "-";
  const XlsxCell& c = *row[i];
  switch (c.t) {
    case XlsxCellKind::Text: return c.text;
    // Money is shown as whole cents, e.g. 1000 cents gives "$1000".
    case XlsxCellKind::Money: return "$" + std::to_string(c.cents);
    // `std::to_string` of a double prints six decimals, so expected numbers are written as
    // `std::to_string(0.0)` and not as "0".
    case XlsxCellKind::Number: return std::to_string(c.number);
  }
  // Reached only for a kind outside the three handled ones.
  return "?";
}

// One entry per row, "-" where the row has no such cell.
std::vector<std::string> columnOf(const XlsxSheet& sheet, std::size_t i) {
  std::vector<std::string> out;
  for (const auto& row : sheet.rows) out.push_back(shown(row, i));
  return out;
}

// With no files, every sheet but the summary is empty, and the summary still has its fixed rows.
TEST(Workbook, NoPaymentsGivesHeadersAndTheSummary) {
  const Ran ran = run({});
  PhiRedactor redactor;
  const auto sheets = buildWorkbookSheets({}, ran, redactor, kNow);
  ASSERT_EQ(sheets.size(), 6u);
  const char* names[] = {"Summary", "Claims", "ServiceLines", "CAS_Adjustments", "PLB_Adjustments", "Recovery_Queue"};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(sheets[i].name, names[i]);
  for (std::size_t i = 1; i < 6; ++i) EXPECT_TRUE(sheets[i].rows.empty()) << names[i];
  const XlsxSheet& summary = sheets[0];
  ASSERT_EQ(summary.rows.size(), 20u);  // rows 2 to 21, no payer rows
  // The first summary value is the number 0, not money.
  EXPECT_EQ(shown(summary.rows[0], 1), std::to_string(0.0));
  EXPECT_EQ(shown(summary.rows[5], 1), "$0");
  EXPECT_EQ(shown(summary.rows[1], 2), "-");  // no notes
  // The redaction row states that the export is not masked, since the redactor was built with no
  // masking.
  EXPECT_EQ(shown(summary.rows[16], 1), "Not redacted \u2014 contains PHI");
  EXPECT_EQ(shown(summary.rows[17], 1), kNow);
  // A single empty text cell, unlike the rows whose missing cells give "-".
  EXPECT_EQ(summary.rows[18].size(), 1u);
  EXPECT_EQ(shown(summary.rows[18], 0), "");
  // "Payer" is the last row because no payer rows follow the header.
  EXPECT_EQ(columnOf(summary, 0).back(), "Payer");
}

// Claim-level adjustments come before line-level ones, claim by claim, and a claim without lines
// still gets claim and CAS rows.
TEST(Workbook, OneWalkOrdersClaimsLinesAndAdjustments) {
  Clp withLines = clp("P1", "1", 30000, 20000,
                      {svc("99213", 15000, 10000, {cas("CO", "45", 5000)}), svc("99214", 15000, 10000, {cas("CO", "ZZ9", 5000)})});
  withLines.adjustments = {cas("OA", "23", 0)};
  Clp bare = clp("P2", "4", 5000, 0);
  bare.adjustments = {cas("CO", "29", 5000)};
  Pay pay = payment("ACME", "2026-02-01", {withLines, bare});
  pay.plbs = {{"WO", "", 1000}};
  const Ran ran = run({remitFile("r1", {pay})});
  PhiRedactor redactor;
  const auto sheets = buildWorkbookSheets(files(ran), ran, redactor, kNow);
  EXPECT_EQ(columnOf(sheets[1], 4), (std::vector<std::string>{"P1", "P2"}));
  // Claim adjustments are joined as "group-reason amount", the amount in dollars with two
  // decimals.
  EXPECT_EQ(shown(sheets[1].rows[0], 16), "OA-23 0.00");
  EXPECT_EQ(columnOf(sheets[2], 0), (std::vector<std::string>{"P1", "P1"}));  // no row for the claim without lines
  const XlsxSheet& cas = sheets[3];
  EXPECT_EQ(columnOf(cas, 0), (std::vector<std::string>{"P1", "P1", "P1", "P2"}));
  EXPECT_EQ(columnOf(cas, 2), (std::vector<std::string>{"Claim", "Line", "Line", "Claim"}));
  EXPECT_EQ(columnOf(cas, 3), (std::vector<std::string>{"", "99213", "99214", ""}));
  // A known reason code gets its description, while the unknown ZZ9 (row 2) shows only its code.
  EXPECT_EQ(shown(cas.rows[1], 8), "CO-45: Charge exceeds the fee schedule, maximum allowable, or contracted amount");
  EXPECT_EQ(shown(cas.rows[2], 8), "CO-ZZ9");
  EXPECT_EQ(shown(cas.rows[0], 7), "");  // no quantity
  // The empty PLB reference gives an empty text cell, and the amount is shown as money.
  ASSERT_EQ(sheets[4].rows.size(), 1u);
  EXPECT_EQ(shown(sheets[4].rows[0], 6), "WO");
  EXPECT_EQ(shown(sheets[4].rows[0], 7), "");
  EXPECT_EQ(shown(sheets[4].rows[0], 8), "$1000");
}

// Lines absent from the analysis still get rows, with "$0" and empty cells, and an item with few
// fields keeps its cells in their columns.
TEST(Workbook, LinesWithoutAnAnalysisLineAndSparseItems) {
  const Ran ran = run({remitFile("r1", {payment("ACME", "2026-02-01", {clp("P1", "1", 100, 100, {svc("99213", 100, 100)})})})});
  Analysis other;  // an analysis of other files: no line of this one
  RecoveryItem item;
  item.id = "ghost_ar:s1:c0";
  item.type = RecoveryItemType::GhostAr;
  item.payer = "ACME";
  item.recoverable = 1234;
  item.score = 1234.5;
  other.items.push_back(item);
  PhiRedactor redactor;
  // The analysis holds none of these lines, so the line sheet cannot match any of its rows to an
  // analysis line.
  const auto sheets = buildWorkbookSheets(files(ran), other, redactor, kNow);
  const XlsxRow& line = sheets[2].rows.at(0);
  EXPECT_EQ(shown(line, 11), "$0");
  EXPECT_EQ(shown(line, 14), "");
  EXPECT_EQ(shown(line, 15), "");
  const XlsxRow& queued = sheets[5].rows.at(0);
  // The first queue cell is the number 1 for the only item.
  EXPECT_EQ(shown(queued, 0), std::to_string(1.0));
  EXPECT_EQ(shown(queued, 1), "No 835 seen (follow-up)");
  EXPECT_EQ(shown(queued, 9), "-");   // no allowed
  EXPECT_EQ(shown(queued, 10), "-");  // no expected
  EXPECT_EQ(shown(queued, 13), "");   // no deadline
  EXPECT_EQ(shown(queued, 14), "-");  // no days left
  EXPECT_EQ(shown(queued, 15), "$1235");  // the score rounded, as money
  EXPECT_EQ(queued.size(), 19u);      // the cells after the gaps keep their columns
}

TEST(Workbook, MaskingTokensIdentifiersButNotPayersOrCodes) {
  Clp claim = clp("PCN-SECRET", "4", 100, 0, {svc("99213", 100, 0, {cas("CO", "50", 100)})});
  claim.patient = {"DOE", "JANE"};
  claim.payerClaimControl = "ICN-SECRET";
  claim.serviceLines[0].controlNumber = "CTRL-SECRET";
  Pay pay = payment("ACME", "2026-02-01", {claim});
  pay.traceNumber = "TRACE-SECRET";
  pay.plbs = {{"WO", "REF-SECRET", 500}, {"FB", "", 100}};
  const Ran ran = run({remitFile("r1", {pay})});
  // Masking on; `seed` must see the files before the sheets are built, so that the same value gets
  // the same token in every sheet.
  PhiRedactor redactor(true);
  redactor.seed(files(ran), {});
  const auto sheets = buildWorkbookSheets(files(ran), ran, redactor, kNow);
  EXPECT_EQ(shown(sheets[0].rows[16], 1), "PHI masked (deterministic tokens)");
  for (const auto& sheet : sheets)
    for (const auto& row : sheet.rows)
      for (std::size_t i = 0; i < row.size(); ++i) {
        const std::string text = shown(row, i);
        // Every cell of every sheet is checked for the raw values, including partial matches.
        for (const char* secret : {"SECRET", "DOE", "JANE", "1999999984"})
          EXPECT_EQ(text.find(secret), std::string::npos) << sheet.name << ": " << text;
      }
  // Payer names are not masked.
  EXPECT_EQ(shown(sheets[1].rows[0], 1), "ACME");
  EXPECT_EQ(shown(sheets[4].rows[1], 7), "");  // no reference stays empty
  // The PLB item shows its reference in the icn category, as the PLB sheet does.
  const XlsxSheet& queue = sheets[5];
  // The queue's row `i` is taken to be item `i`, so this relies on the queue keeping the order of
  // `ran.items`.
  bool plbSeen = false;
  for (std::size_t i = 0; i < ran.items.size(); ++i)
    if (ran.items[i].type == RecoveryItemType::Plb && ran.items[i].pcn == "REF-SECRET") {
      EXPECT_EQ(shown(queue.rows[i], 3), shown(sheets[4].rows[0], 7));
      // The masked reference is the same token as in the PLB sheet's reference column, and it uses
      // the ICN prefix.
      EXPECT_TRUE(shown(queue.rows[i], 3).starts_with("ICN-"));
      plbSeen = true;
    }
  EXPECT_TRUE(plbSeen);
}

}  // namespace
}  // namespace qv
