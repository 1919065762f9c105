/*
 * Builds the monthly report as a PDF by writing into one PdfDocument in a fixed order: a heading
 * with the client line, a rule, the executive summary table, the payer table, the top adjustment
 * codes, the top recovery items and a closing privacy paragraph. Each section reads the Analysis;
 * the summary also reads the work items through reviewerTotals. Money is formatted through
 * formatUsd. The workspace name, tax ID and item references are masked through the shared
 * redactor. The codes and items sections write nothing, not even their subheading, when they have
 * no rows.
 */
#include "monthly_report.h"

#include <unordered_map>

#include "../ingest/js_compat.h"
#include "export_values.h"
#include "pdf_writer.h"
#include "usd_text.h"

namespace qv {

namespace {

std::int64_t classCount(const AnalysisSummary& summary, LineClass cls) {
  return summary.byClass[static_cast<std::size_t>(cls)];
}

// One table row: the count is the number of adjustments folded in (not distinct lines), and the
// sum is their total amount.
struct CodeImpact {
  std::string code;
  std::string_view carc;
  std::int64_t count = 0;
  Cents sum = 0;
};

// Adjustments other than patient responsibility, contractual write-offs (45)
// and sequestration (253), by "{group}-{carc}", largest total first; at most 10.
std::vector<CodeImpact> topCodes(const Analysis& analysis) {
  // codes keeps first-seen order and index maps each key to its slot, so the stable sort below
  // breaks ties between equal sums by first appearance.
  std::vector<CodeImpact> codes;
  std::unordered_map<std::string, std::size_t> index;
  // The key buffer is reused across iterations instead of building a new string per adjustment.
  std::string key;
  for (const AnalysisLine& line : analysis.lines) {
    for (const CasAdjustment& adjustment : line.adjustments()) {
      const std::string_view group = adjustment.group();
      const std::string_view carc = adjustment.carc();
      if (group == "PR" || carc == "45" || carc == "253") continue;
      key.assign(group).append("-").append(carc);
      // try_emplace inserts only for a new key. The slot it records is codes.size(), which the
      // push_back on the next line then fills.
      auto [hit, added] = index.try_emplace(key, codes.size());
      if (added) codes.push_back({key, carc});
      CodeImpact& impact = codes[hit->second];
      ++impact.count;
      impact.sum += adjustment.amount;
    }
  }
  // Sorts by descending sum. For example, sums 500, 900, 500 for A, B, C in first-seen order
  // become B, A, C.
  jsStableSort(codes.begin(), codes.end(), [](const CodeImpact& a, const CodeImpact& b) { return a.sum > b.sum; });
  // Keeps the ten largest; a shorter list is returned as it is.
  if (codes.size() > 10) codes.resize(10);
  return codes;
}

void executiveSummary(PdfDocument& doc, const MonthlyReportInput& in) {
  const AnalysisSummary& s = in.analysis.summary;
  const ReviewerTotals reviewed = reviewerTotals(in.analysis.items, in.workItems);
  // Full and partial denials both count toward the rate, which is taken over all service lines
  // with one decimal: 7 of 40 lines gives 7/40*100 = 17.5. With no lines the text is "0.0", which
  // avoids a division by zero.
  const std::int64_t denied = classCount(s, LineClass::Denial) + classCount(s, LineClass::PartialDenial);
  const std::string rate =
      s.serviceLines > 0 ? jsToFixed(static_cast<double>(denied) / static_cast<double>(s.serviceLines) * 100, 1)
                         : "0.0";
  // Leads are items not flagged expired that have a positive recoverable estimate. The amount
  // beside them is the summary's own recoverable total, not a sum of these items.
  std::int64_t leads = 0;
  for (const RecoveryItem& item : in.analysis.items)
    if (!item.expired && item.recoverable > 0) ++leads;
  const auto n = [](std::int64_t v) { return std::to_string(v); };
  const auto usd = [](Cents v) { return PdfCell::amount(formatUsd(v)); };

  std::vector<PdfRow> rows = {
      {"Total Billed (Sum CLP03)", usd(s.billed), n(s.claims) + " claims / " + n(s.serviceLines) + " service lines"},
      {"Claim Payments (Sum CLP04)", usd(s.paid), n(s.payments) + " remittance payments"},
      {"PLB Provider Adjustments", usd(s.plb), "Positive = takeback reduced deposit"},
      {"Net EFT / Check Deposits (BPR02)", usd(s.deposits),
       s.unbalancedPayments == 0 ? "All payments tied out to the penny"
                                 : n(s.unbalancedPayments) + " unbalanced payment(s)"},
      {"Line Denial Rate", rate + "%", n(denied) + " denied / partially denied lines"},
      {"Suspected / Flagged Queue (Est.)", usd(s.recoverable), n(leads) + " leads (verify against contract)"},
      {"Reviewer-Confirmed Variance", usd(reviewed.confirmed),
       formatUsd(reviewed.inAppeal) + " currently appealed / rebilled"},
      {"Actually Recovered (Collected)", usd(reviewed.recovered), "Confirmed dollars marked recovered in workflow"},
      {"Suspected Underpaid / Downcoded", usd(s.suspectedUnderpaid),
       n(classCount(s, LineClass::Downcode)) + " downcodes, " + n(classCount(s, LineClass::Underpayment)) +
           " underpayments, " + n(classCount(s, LineClass::Co45Zero)) + " CO-45 zero-pays"},
      {"No 835 Seen (Follow-up Leads)", PdfCell::amount(n(s.ghostCount) + " claims (" + formatUsd(s.ghostAmount) + ")"),
       s.expiredAmount > 0 ? formatUsd(s.expiredAmount) + " past timely filing" : "Verify 277CA / 276 status"},
  };
  // The front-end rejects row is added only when there are any, so the table has ten or eleven
  // rows.
  if (s.frontEndRejects > 0)
    rows.push_back({"Rejected Before Adjudication", n(s.frontEndRejects) + " claims",
                    "Correct and resubmit (277CA / 999)"});
  doc.subheading("Executive Summary");
  // The widths sum to 516 points, as do those of every table in this report.
  doc.table({"Metric", "Amount / Count", "Notes"}, rows, {185, 130, 201});
}

void payerBreakdown(PdfDocument& doc, const Analysis& analysis) {
  std::vector<PdfRow> rows;
  rows.reserve(analysis.payers.size());
  // One row per payer rollup, in the analysis's own order, with no sorting or cap applied here.
  for (const PayerRollup& p : analysis.payers)
    rows.push_back({p.payer, std::to_string(p.claims), PdfCell::amount(formatUsd(p.billed)),
                    PdfCell::amount(formatUsd(p.paid)), PdfCell::amount(formatUsd(p.plb)),
                    PdfCell::amount(formatUsd(p.deposits)), PdfCell::amount(formatUsd(p.recoverable))});
  doc.subheading("Payer Breakdown");
  doc.table({"Payer", "Claims", "Billed", "Paid", "PLB", "Deposits", "Recoverable"}, rows,
            {152, 42, 66, 66, 56, 66, 68});
}

void topCodesSection(PdfDocument& doc, const Analysis& analysis) {
  const std::vector<CodeImpact> codes = topCodes(analysis);
  if (codes.empty()) return;
  std::vector<PdfRow> rows;
  for (const CodeImpact& c : codes) {
    // An unknown CARC has an empty title and is shown as the generic "Adjustment code".
    const std::string_view title = carcTitle(c.carc);
    rows.push_back({c.code, std::to_string(c.count), PdfCell::amount(formatUsd(c.sum)),
                    title.empty() ? std::string_view("Adjustment code") : title});
  }
  doc.subheading("Top Non-Contractual Adjustment Codes");
  doc.table({"Code", "Lines", "Total Impact", "Plain-English Meaning"}, rows, {62, 44, 80, 330});
}

void topItemsSection(PdfDocument& doc, const Analysis& analysis, PhiRedactor& red) {
  std::vector<PdfRow> rows;
  for (const RecoveryItem& item : analysis.items) {
    // Items are taken in the analysis's order. The table shows the first twelve with a positive
    // estimate; it does not re-rank them.
    if (item.recoverable <= 0) continue;
    const std::string pcn = itemPcnShown(item, red);
    rows.push_back({itemTypeLabel(item.type), item.payer, pcn.empty() ? std::string("-") : pcn, item.procedure,
                    PdfCell::amount(formatUsd(item.recoverable)),
                    item.deadline.empty() ? std::string_view("-") : item.deadline});
    if (rows.size() == 12) break;
  }
  if (rows.empty()) return;
  doc.subheading("Top Priority Recovery Queue Items");
  doc.table({"Type", "Payer", "PCN", "CPT", "Est. Rec.", "Deadline"}, rows, {105, 130, 82, 68, 65, 66});
}

}  // namespace

std::string exportMonthlyReportPdf(const MonthlyReportInput& in) {
  PdfDocument doc;
  doc.heading("Quorvane \u2014 Monthly Revenue Recovery Report", 16);
  // Both the workspace name and the tax ID go through the redactor, under the Org and Payee
  // categories, so masking covers the header line. The TIN part is left out when the workspace has
  // none.
  std::string client = in.red.token(RedactionCategory::Org, in.workspaceName);
  if (!in.tin.empty()) client += " (TIN: " + in.red.token(RedactionCategory::Payee, in.tin) + ")";
  doc.paragraph("Client / Workspace: " + client + " | Generated: " + std::string(in.today) +
                    " | Files: " + std::to_string(in.remitFileCount) + " ERA(s)",
                paragraphAt(9, true));
  doc.hr();
  // Each section continues from the document's running cursor and adds pages as it needs them.
  executiveSummary(doc, in);
  payerBreakdown(doc, in.analysis);
  topCodesSection(doc, in.analysis);
  topItemsSection(doc, in.analysis, in.red);
  doc.paragraph(
      "Privacy note: This report was compiled 100% locally in browser memory with zero ePHI uploaded. Estimated "
      "recoverable amounts should be verified against active payer contracts before formal appeal submission.",
      paragraphAt(8.5, true));
  return doc.toBytes();
}

}  // namespace qv
