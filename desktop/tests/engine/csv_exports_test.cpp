// The service-line CSV and the layout CSVs from small remittances: which rows a
// claim gives in each, the layouts' columns, and the guards on every field.
#include <gtest/gtest.h>

#include <sstream>

#include "analysis_fixtures.h"
#include "engine/abi/abi.h"
#include "engine/json/export_layout_json.h"
#include "exports/export_layouts.h"
#include "exports/service_lines_csv.h"

namespace qv {
namespace {

using namespace test;

std::vector<const RemitFile*> files(const Ran& ran) {
  std::vector<const RemitFile*> out;
  for (const auto& f : ran.remits) out.push_back(&f);
  return out;
}

// The rows of an export (its fields split on commas outside quotes), after
// checking the byte-order mark and the CR LF after every row.
std::vector<std::vector<std::string>> rowsOf(const std::string& csv) {
  EXPECT_TRUE(csv.starts_with("\xEF\xBB\xBF"));
  EXPECT_TRUE(csv.ends_with("\r\n"));
  std::vector<std::vector<std::string>> rows(1);
  std::string field;
  bool quoted = false;
  for (std::size_t i = 3; i < csv.size(); ++i) {
    const char c = csv[i];
    if (quoted) {
      if (c == '"' && i + 1 < csv.size() && csv[i + 1] == '"') field += csv[++i];
      else if (c == '"') quoted = false;
      else field += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().push_back(std::move(field));
      field.clear();
    } else if (c == '\r' && csv[i + 1] == '\n') {
      rows.back().push_back(std::move(field));
      field.clear();
      rows.emplace_back();
      ++i;
    } else {
      field += c;
    }
  }
  rows.pop_back();
  return rows;
}

// A claim with two claim-level adjustments and a line without any, a claim
// with nothing, and a reversal.
Ran edgeRun() {
  Clp adjusted = clp("P1", "1", 10000, 7500, {svc("99213", 10000, 7500)});
  adjusted.serviceLines[0].charge = 7500;
  adjusted.adjustments = {cas("CO", "45", 2000), cas("PR", "2", 500)};
  adjusted.remarks = {"MA01"};
  Clp empty = clp("P2", "1", 0, 0);
  Clp reversal = clp("P3", "22", -2500, -2500, {svc("99213", -2500, -2500)});
  Pay pay = payment("@ACME, INC", "2026-02-01", {adjusted, empty, reversal});
  return run({remitFile("r1", {pay})});
}

TEST(ServiceLinesCsv, RowsPerClaimAndLine) {
  const Ran ran = edgeRun();
  PhiRedactor redactor;
  const auto rows = rowsOf(exportServiceLinesCsv(files(ran), ran, redactor));
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0].size(), 32u);
  EXPECT_EQ(rows[0][0], "file");
  EXPECT_EQ(rows[0][31], "reason");
  for (const auto& row : rows) EXPECT_EQ(row.size(), 32u);
  // Two claim rows (fields 15 to 22 empty), then the line row (24 to 28 empty).
  EXPECT_EQ(rows[1][22], "claim");
  EXPECT_EQ(rows[1][23] + rows[1][24] + rows[1][27], "CO4520.00");
  EXPECT_EQ(rows[1][25], "Charge exceeds the fee schedule, maximum allowable, or contracted amount");
  EXPECT_EQ(rows[2][24], "2");
  for (std::size_t i = 14; i < 22; ++i) EXPECT_EQ(rows[1][i], "") << i;
  EXPECT_EQ(rows[1][28], "MA01");
  EXPECT_FALSE(rows[1][29].empty());
  EXPECT_EQ(rows[3][22], "line");
  EXPECT_EQ(rows[3][15], "99213");
  for (std::size_t i = 23; i < 28; ++i) EXPECT_EQ(rows[3][i], "") << i;
  EXPECT_EQ(rows[3][30], "Paid");
  // The claim with nothing gives one claim row.
  EXPECT_EQ(rows[4][6], "P2");
  EXPECT_EQ(rows[4][22], "claim");
  EXPECT_EQ(rows[5][6], "P3");
  EXPECT_EQ(rows[5][22], "line");
  EXPECT_EQ(rows[1][1], "'@ACME, INC");
}

TEST(ServiceLinesCsv, NegativeAmountsAreGuarded) {
  const Ran ran = edgeRun();
  PhiRedactor redactor;
  const std::string csv = exportServiceLinesCsv(files(ran), ran, redactor);
  EXPECT_NE(csv.find(",\"'-25.00\",\"'-25.00\","), std::string::npos);
  EXPECT_NE(csv.find("\"'@ACME, INC\""), std::string::npos);
}

TEST(ExportLayouts, CatalogPresetsAndMaking) {
  EXPECT_EQ(exportColumnCatalog(ExportTarget::Lines).size(), 27u);
  EXPECT_EQ(exportColumnCatalog(ExportTarget::Claims).size(), 13u);
  EXPECT_EQ(exportColumnCatalog(ExportTarget::Queue).size(), 15u);
  const auto presets = presetExportLayouts();
  ASSERT_EQ(presets.size(), 3u);
  EXPECT_EQ(presets[0].id, "preset-full-lines");
  EXPECT_EQ(presets[2].name, "Recovery Queue Summary");
  std::vector<std::string> compact;
  for (const auto& c : presets[1].columns)
    if (c.enabled) compact.push_back(c.key + "=" + c.header);
  EXPECT_EQ(compact, (std::vector<std::string>{"payer=Payer", "trace=Trace (TRN02)", "payment_date=Payment Date",
                                               "pcn=PCN (CLP01)", "patient=Patient", "dos=DOS",
                                               "paid_cpt=Paid CPT (SVC01)", "billed=Billed (SVC02)",
                                               "allowed=Allowed (AMT*B6)", "paid=Paid (SVC03)",
                                               "cas_group=CAS Group", "carc=CARC", "cas_amt=Adjustment Amt"}));
  EXPECT_EQ(presets[1].columns.size(), 27u);
  // The key list's order does not matter; columns stay in catalog order.
  const auto layout = makeExportLayout("x", "X", ExportTarget::Queue, std::vector<std::string>{"reason", "rank"});
  EXPECT_EQ(layout.columns.front().key, "rank");
  EXPECT_TRUE(layout.columns.front().enabled);
  EXPECT_TRUE(layout.columns.back().enabled);
  EXPECT_FALSE(layout.columns[1].enabled);
}

TEST(ExportLayouts, StoredJsonRoundTripsExactly) {
  auto layouts = presetExportLayouts();
  layouts[1].columns[3].header = "Trace \"TRN\", \u00e9";
  std::swap(layouts[1].columns[0], layouts[1].columns[26]);
  layouts[1].columns.push_back({"retired_key", "Old", false});
  for (const auto& layout : layouts) {
    JsonWriter w;
    writeJson(w, layout);
    const std::string json = w.take();
    const ExportLayout back = readExportLayout(nlohmann::json::parse(json));
    EXPECT_EQ(back, layout);
    JsonWriter again;
    writeJson(again, back);
    EXPECT_EQ(again.take(), json);
  }
  const auto bad = [](const char* json) { return readExportLayout(nlohmann::json::parse(json)); };
  EXPECT_THROW(bad(R"({"id":"x","name":"X","target":"payments","columns":[]})"), abi::ArgumentError);
  EXPECT_THROW(bad(R"({"id":"x","name":"X","target":"lines"})"), abi::ArgumentError);
  EXPECT_THROW(bad(R"({"id":"x","name":"X","target":"lines","columns":[{"key":"pcn","header":"P"}]})"),
               abi::ArgumentError);
}

TEST(ExportLayouts, RowsByTarget) {
  const Ran ran = edgeRun();
  PhiRedactor redactor;
  const auto lines = rowsOf(exportLayoutCsv(makeExportLayout("l", "L", ExportTarget::Lines), files(ran), ran, redactor));
  ASSERT_EQ(lines.size(), 3u);  // the two service lines only
  EXPECT_EQ(lines[1][5], "P1");
  EXPECT_EQ(lines[1][18] + lines[1][22], "");  // the line has no adjustment
  EXPECT_EQ(lines[2][17], "'-25.00");
  const auto claims = rowsOf(exportLayoutCsv(makeExportLayout("c", "C", ExportTarget::Claims), files(ran), ran, redactor));
  ASSERT_EQ(claims.size(), 4u);
  EXPECT_EQ(claims[2][4], "P2");
  EXPECT_EQ(claims[2][12], "Yes");
}

TEST(ExportLayouts, EditedLayoutsAndTheQueue) {
  const Ran ran = edgeRun();
  RecoveryItem item;
  item.id = "denial:x";
  item.type = RecoveryItemType::Denial;
  item.payer = "=PAYER";
  item.pcn = "P9";
  item.recoverable = 1000;
  item.daysLeft = -3;
  Analysis analysis;
  analysis.items = {item};
  // Reordered, renamed, one disabled, one unknown key.
  ExportLayout layout = makeExportLayout("q", "Q", ExportTarget::Queue, std::vector<std::string>{"rank", "payer", "expected", "days_left"});
  std::swap(layout.columns[0], layout.columns[2]);
  layout.columns[0].header = "Who, \"exactly\"";
  layout.columns.push_back({"no_such_key", "Extra", true});
  PhiRedactor redactor;
  const std::string csv = exportLayoutCsv(layout, files(ran), analysis, redactor);
  const auto rows = rowsOf(csv);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"Who, \"exactly\"", "Rank", "Expected", "Days Left", "Extra"}));
  EXPECT_EQ(rows[1], (std::vector<std::string>{"'=PAYER", "1", "", "'-3", ""}));
  // No enabled column: an empty header line.
  for (auto& c : layout.columns) c.enabled = false;
  EXPECT_EQ(exportLayoutCsv(layout, files(ran), analysis, redactor), "\xEF\xBB\xBF\r\n\r\n");
}

}  // namespace
}  // namespace qv
