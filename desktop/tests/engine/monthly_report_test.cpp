// The monthly recovery report: reviewer totals, the summary rows, the payer
// table, the top codes and items, and masking of the client's identity.
#include <gtest/gtest.h>

#include <algorithm>

#include "analysis_fixtures.h"
#include "export_samples.h"
#include "exports/monthly_report.h"
#include "exports/pdf_text.h"
#include "pdf_test_text.h"

namespace qv {
namespace {

using test::cas;
using test::clp;
using test::svc;

RecoveryItem item(RecoveryItemType type, std::string_view pcn, Cents recoverable) {
  RecoveryItem i;
  i.type = type;
  i.payer = "ACME";
  i.pcn = pcn;
  i.procedure = "99213";
  i.serviceDate = "2026-01-02";
  i.recoverable = recoverable;
  return i;
}

WorkItem work(WorkStatus status, std::optional<Cents> confirmed = {}, std::optional<Cents> recovered = {}) {
  WorkItem w;
  w.status = status;
  w.confirmedCents = confirmed;
  w.recoveredCents = recovered;
  return w;
}

TEST(ReviewerTotals, CountOnlyItemsWithWorkItems) {
  using S = WorkStatus;
  using T = RecoveryItemType;
  const std::vector<RecoveryItem> items = {
      item(T::Denial, "A", 1000),        // todo with an amount: confirmed only
      item(T::Denial, "B", 2000),        // recovered without amounts: its recoverable, twice
      item(T::Underpayment, "C", 3000),  // appealed: confirmed and in appeal
      item(T::Downcode, "D", 4000),      // rebilled with an amount
      item(T::Denial, "E", 5000),        // recovered with 0 recovered
      item(T::Denial, "F", 6000),        // written off with an amount: still confirmed
      item(T::Denial, "G", 7000),        // no work item
      item(T::Denial, "H", 8000),        // todo without amounts: nowhere
  };
  WorkItemMap map;
  map[workItemKey(items[0])] = work(S::Todo, 700);
  map[workItemKey(items[1])] = work(S::Recovered);
  map[workItemKey(items[2])] = work(S::Appealed);
  map[workItemKey(items[3])] = work(S::Rebilled, 3500);
  map[workItemKey(items[4])] = work(S::Recovered, 4500, 0);
  map[workItemKey(items[5])] = work(S::WrittenOff, 100);
  map[workItemKey(items[7])] = work(S::Todo);
  EXPECT_EQ(workItemKey(items[0]), "denial|ACME|A|99213|2026-01-02");
  const ReviewerTotals t = reviewerTotals(items, map);
  EXPECT_EQ(t.confirmed, 700 + 2000 + 3000 + 3500 + 4500 + 100);
  EXPECT_EQ(t.inAppeal, 3000 + 3500);
  EXPECT_EQ(t.recovered, 2000 + 0);
}

std::vector<std::string> reportTexts(const Analysis& analysis, const WorkItemMap& workItems = {},
                                     std::string_view name = "Acme Clinic", std::string_view tin = "",
                                     bool masking = false) {
  PhiRedactor red(masking);
  return test::pdfTexts(exportMonthlyReportPdf({name, tin, 2, analysis, workItems, red, "2026-03-15"}));
}

bool holds(const std::vector<std::string>& texts, std::string_view text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The texts from one text to the next one that starts with `to` (exclusive), as a table reads.
std::vector<std::string> between(const std::vector<std::string>& texts, std::string_view from, std::string_view to) {
  auto a = std::find(texts.begin(), texts.end(), from);
  auto b = std::find_if(a, texts.end(), [&](const std::string& t) { return t.starts_with(to); });
  return {a, b};
}

TEST(MonthlyReport, EmptyAnalysis) {
  Analysis empty;
  const auto texts = reportTexts(empty);
  EXPECT_EQ(texts[0], "Quorvane - Monthly Revenue Recovery Report");
  EXPECT_EQ(texts[1], "Client / Workspace: Acme Clinic | Generated: 2026-03-15 | Files: 2 ERA(s)");
  EXPECT_EQ(between(texts, "Line Denial Rate", "Suspected / Flagged Queue (Est.)"),
            (std::vector<std::string>{"Line Denial Rate", "0.0%", "0 denied / partially denied lines"}));
  EXPECT_EQ(between(texts, "No 835 Seen (Follow-up Leads)", "Payer Breakdown"),
            (std::vector<std::string>{"No 835 Seen (Follow-up Leads)", "0 claims ($0.00)", "Verify 277CA / 276 status"}));
  for (const char* absent : {"Rejected Before Adjudication", "Top Non-Contractual Adjustment Codes",
                             "Top Priority Recovery Queue Items"})
    EXPECT_FALSE(holds(texts, absent)) << absent;
  EXPECT_EQ(texts.back(), "Generated locally by Quorvane - 0 bytes uploaded | Page 1 of 1");
}

TEST(MonthlyReport, SummaryRowsFromTheAnalysisAndTheWorkItems) {
  Analysis a;
  AnalysisSummary& s = a.summary;
  s.claims = 54;
  s.serviceLines = 55;
  s.payments = 3;
  s.billed = 1234567;
  s.paid = 409636;
  s.plb = -7060;
  s.deposits = 402576;
  s.unbalancedPayments = 2;
  s.byClass[static_cast<std::size_t>(LineClass::Denial)] = 5;
  s.byClass[static_cast<std::size_t>(LineClass::PartialDenial)] = 1;
  s.byClass[static_cast<std::size_t>(LineClass::Downcode)] = 3;
  s.byClass[static_cast<std::size_t>(LineClass::Underpayment)] = 2;
  s.byClass[static_cast<std::size_t>(LineClass::Co45Zero)] = 1;
  s.recoverable = 132366;
  s.suspectedUnderpaid = 25414;
  s.ghostCount = 4;
  s.ghostAmount = 87000;
  s.expiredAmount = 17778;
  s.frontEndRejects = 2;
  a.items = {item(RecoveryItemType::Denial, "A", 1000), item(RecoveryItemType::Plb, "ICN9", 500),
             item(RecoveryItemType::Denial, "C", 0)};
  a.items[1].deadline = "2026-04-01";
  a.items[2].expired = true;
  WorkItemMap map;
  map[workItemKey(a.items[0])] = work(WorkStatus::Appealed, 800);
  a.payers.push_back({"NORTHWIND HEALTH PLAN (DEMO)", 3, 20, 1234567, 100, 0, 99, 0, 0, 12345678});

  const auto texts = reportTexts(a, map, "Acme Clinic", "12-3456789");
  EXPECT_EQ(texts[1], "Client / Workspace: Acme Clinic (TIN: 12-3456789) | Generated: 2026-03-15 | Files: 2 ERA(s)");
  const std::vector<std::string> summary = between(texts, "Metric", "Payer Breakdown");
  EXPECT_EQ(summary, (std::vector<std::string>{
      "Metric", "Amount / Count", "Notes",
      "Total Billed (Sum CLP03)", "$12,345.67", "54 claims / 55 service lines",
      "Claim Payments (Sum CLP04)", "$4,096.36", "3 remittance payments",
      "PLB Provider Adjustments", "$-70.60", "Positive = takeback reduced deposit",
      "Net EFT / Check Deposits (BPR02)", "$4,025.76", "2 unbalanced payment(s)",
      "Line Denial Rate", "10.9%", "6 denied / partially denied lines",
      "Suspected / Flagged Queue (Est.)", "$1,323.66", "2 leads (verify against contract)",
      "Reviewer-Confirmed Variance", "$8.00", "$8.00 currently appealed / rebilled",
      "Actually Recovered (Collected)", "$0.00", "Confirmed dollars marked recovered in ",  // cut to 38
      "Suspected Underpaid / Downcoded", "$254.14", "3 downcodes, 2 underpayments, 1 CO-45 ",
      "No 835 Seen (Follow-up Leads)", "4 claims ($870.00)", "$177.78 past timely filing",
      "Rejected Before Adjudication", "2 claims", "Correct and resubmit (277CA / 999)",
  }));
  // Every amount of the payer row whole, even $123,456.78 in a 68-point column; the payer's
  // name, in capitals, cut where it would pass its column.
  EXPECT_EQ(between(texts, "NORTHWIND HEALTH PLAN (DEM", "Top Priority Recovery Queue Items"),
            (std::vector<std::string>{"NORTHWIND HEALTH PLAN (DEM", "20", "$12,345.67", "$1.00", "$0.00", "$0.99",
                                      "$123,456.78"}));
  // Items with something recoverable; a takeback's reference is an ICN.
  EXPECT_EQ(between(texts, "Top Priority Recovery Queue Items", "Privacy note:"),
            (std::vector<std::string>{"Top Priority Recovery Queue Items", "Type", "Payer", "PCN", "CPT", "Est. Rec.",
                                      "Deadline", "Denial", "ACME", "A", "99213", "$10.00", "-", "PLB takeback",
                                      "ACME", "ICN9", "99213", "$5.00", "2026-04-01"}));

  PhiRedactor red(true);
  const std::string pdf = exportMonthlyReportPdf({"Acme Clinic", "12-3456789", 2, a, map, red, "2026-03-15"});
  const auto masked = test::pdfTexts(pdf);
  EXPECT_EQ(masked[1], "Client / Workspace: ORG-1 (TIN: PAYEE-1) | Generated: 2026-03-15 | Files: 2 ERA(s)");
  EXPECT_EQ(pdf.find("ICN9"), std::string::npos);
  EXPECT_TRUE(holds(masked, "ICN-1"));
  EXPECT_TRUE(holds(masked, "PCN-1"));
}

// Payer names stay inside their columns (152 points in the payer table, 130 among
// the top items) as Helvetica sets them at 8.5 points: capitals are cut sooner than
// the character budget (28 and 24), which still cuts a long name in small letters.
TEST(MonthlyReport, PayerNamesAreCutToTheWidthOfTheirColumns) {
  const struct {
    const char* payer;
    const char* inPayerTable;
    const char* inTopItems;
  } cases[] = {
      {"HEALTH INSURANCE COMPANY TWO", "HEALTH INSURANCE COMPANY T", "HEALTH INSURANCE COMPA"},
      {"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", "WWWWWWWWWWWWWWWWW", "WWWWWWWWWWWWWWW"},
      {"Harbor Mutual Insurance Company of Ohio", "Harbor Mutual Insurance Comp", "Harbor Mutual Insurance "},
      {"ACME", "ACME", "ACME"},
  };
  for (const auto& c : cases) {
    Analysis a;
    a.items = {item(RecoveryItemType::Denial, "P1", 1000)};
    a.items[0].payer = c.payer;
    a.payers.push_back({c.payer, 1, 1, 1000, 0, 0, 0, 0, 0, 1000});
    PhiRedactor red(false);
    const auto ops = test::pdfTextOps(exportMonthlyReportPdf({"Acme Clinic", "", 1, a, {}, red, "2026-03-15"}));
    std::vector<std::string> payers;
    for (const test::PdfTextOp& op : ops) {
      if (op.font != "/F1" || op.text.empty() || !std::string_view(c.payer).starts_with(op.text)) continue;
      payers.push_back(op.text);
      const double column = op.x == "52.0" ? 152 : 130;
      EXPECT_LE(static_cast<double>(helveticaWidth(op.text)) * 8.5, (column - 8) * 1000) << op.text;
    }
    EXPECT_EQ(payers, (std::vector<std::string>{c.inPayerTable, c.inTopItems})) << c.payer;
  }
}

TEST(MonthlyReport, TopCodesLeaveOutPatientShareContractualAndSequestration) {
  test::Clp one = clp("ONE", "1", 40000, 10000,
                      {svc("99213", 20000, 5000, {cas("CO", "45", 5000), cas("CO", "97", 6000), cas("PR", "1", 4000)}),
                       svc("99214", 20000, 5000, {cas("CO", "253", 100), cas("OA", "45", 900), cas("CO", "97", 4000),
                                                   cas("CO", "16", 10000)})});
  auto a = test::run({test::remitFile("r1", {test::payment("ACME", "2026-02-01", {one})})});
  const auto texts = reportTexts(a);
  const auto codes = between(texts, "Top Non-Contractual Adjustment Codes", "Top Priority Recovery Queue Items");
  ASSERT_GE(codes.size(), 13u);
  EXPECT_EQ(std::vector<std::string>(codes.begin() + 5, codes.begin() + 13),
            (std::vector<std::string>{"CO-97", "2", "$100.00", "Payment is included in the allowance for another service already",
                                      "CO-16", "1", "$100.00", "Claim lacks information or has submission/billing errors"}));
  EXPECT_EQ(codes.size(), 13u);

  test::Clp paidOnly = clp("TWO", "1", 10000, 8000, {svc("99213", 10000, 8000, {cas("CO", "45", 1000), cas("PR", "2", 1000)})});
  auto b = test::run({test::remitFile("r1", {test::payment("ACME", "2026-02-01", {paidOnly})})});
  EXPECT_FALSE(holds(reportTexts(b), "Top Non-Contractual Adjustment Codes"));
}

TEST(MonthlyReport, SampleDataRunsOverPagesWithItsTwelveTopItems) {
  const test::ExportRun run(test::loadExportSet(test::exportManifest()["sets"]["sample"]), false);
  const auto texts = reportTexts(run.analysis);
  EXPECT_TRUE(holds(texts, "Top Non-Contractual Adjustment Codes"));
  const auto top = between(texts, "Top Priority Recovery Queue Items", "Privacy note:");
  EXPECT_EQ(top.size(), 1u + 6u + 12u * 6u + 1u);  // with the first page's footer
  EXPECT_EQ(std::count_if(top.begin(), top.end(), [](const std::string& t) { return t.starts_with("Generated locally"); }), 1);
  EXPECT_TRUE(texts.back().ends_with("Page 2 of 2"));
}

}  // namespace
}  // namespace qv
