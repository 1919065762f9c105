/*
 * Builds the one-claim PDF by writing sections into a PdfDocument in a fixed order: a heading and
 * notice, the payer and remittance header, the patient and claim summary, the service-line table,
 * a totals row, a table explaining the codes that occur, and a privacy notice. Identifiers pass
 * through the redactor, and empty ones show "-". Amounts go into amount cells as formatted
 * dollars. Every table's column widths add up to 516 points, so all the tables share one width.
 */
#include "claim_extract.h"

#include <set>

#include "../codes/carc.h"
#include "../codes/payment_codes.h"
#include "../codes/rarc.h"
#include "export_values.h"
#include "pdf_writer.h"
#include "usd_text.h"

namespace qv {

namespace {

// The "-" placeholder for empty dates, methods, filing text and names in the tables.
std::string orDash(std::string_view value) { return value.empty() ? std::string("-") : std::string(value); }

// Group and CARC joined by a hyphen: group "CO" with reason "45" gives "CO-45". The same text
// labels the adjustment cell and is the key that removes duplicates in codeExplanations.
std::string adjustmentCode(const CasAdjustment& a) {
  std::string code(a.group());
  code.push_back('-');
  code.append(a.carc());
  return code;
}

// "{group}-{carc} {amount}" joined by "; ", or "-" when there are none.
PdfCell adjustmentsCell(std::span<const CasAdjustment> adjustments) {
  // With no adjustments this is a plain "-" cell, not an amount cell. Otherwise two adjustments
  // CO-45 and PR-2 give "CO-45 <amount>; PR-2 <amount>", with each amount written by formatUsd.
  if (adjustments.empty()) return "-";
  std::string text;
  for (const CasAdjustment& a : adjustments) {
    if (!text.empty()) text += "; ";
    text += adjustmentCode(a) + " " + formatUsd(a.amount);
  }
  return PdfCell::amount(std::move(text));
}

PdfCell money(Cents cents) { return PdfCell::amount(formatUsd(cents)); }
// An absent amount is written by formatUsdOrDash.
PdfCell money(const std::optional<Cents>& cents) { return PdfCell::amount(formatUsdOrDash(cents)); }

// The paid procedure, each modifier appended after a hyphen, then the billed code when it differs.
// Procedure 99214 with modifier 25, billed as 99215, gives "99214-25 (was 99215)". An empty billed
// code adds nothing.
std::string procedureText(const ServiceLine& line) {
  const ProcedureCode code = line.code();
  std::string text(code.procedure);
  for (std::string_view modifier : code.modifiers) text.append("-").append(modifier);
  const std::string_view billed = line.originalProcedure();
  if (!billed.empty() && billed != code.procedure) text.append(" (was ").append(billed).append(")");
  return text;
}

// Adds one row for each distinct group-CARC pair, first from claim-level adjustments and then from
// every line's adjustments. After those come the remark codes, one row for each distinct code. A
// CARC with no known title gets a generic title, and its group shows its label when one exists and
// the raw group code otherwise.
void codeExplanations(PdfDocument& doc, const RemitClaim& claim) {
  std::vector<PdfRow> rows;
  std::set<std::string> seen;
  const auto addAdjustments = [&](std::span<const CasAdjustment> adjustments) {
    for (const CasAdjustment& a : adjustments) {
      std::string code = adjustmentCode(a);
      // The key holds group and code together, so CO-45 and PR-45 give two rows, while CO-45
      // repeated on several lines is explained once.
      if (!seen.insert(code).second) continue;
      const std::string_view known = carcTitle(a.carc());
      const std::string_view title = known.empty() ? std::string_view("Claim adjustment reason code") : known;
      const std::string_view group = casGroupLabel(a.group()).value_or(a.group());
      rows.push_back({std::move(code), "CARC", std::string(title) + " (" + std::string(group) + ")"});
    }
  };
  addAdjustments(claim.adjustments);
  for (const ServiceLine& line : claim.serviceLines) addAdjustments(line.adjustments);
  // These string_views point into the claim's remark lists, which outlive this call.
  std::set<std::string_view> remarksSeen;
  const auto addRemarks = [&](std::span<const std::string_view> remarks) {
    for (std::string_view code : remarks) {
      if (!remarksSeen.insert(code).second) continue;
      const RarcEntry* entry = lookupRarc(code);
      rows.push_back({code, "RARC", entry ? entry->text : std::string_view("Remittance advice remark code")});
    }
  };
  addRemarks(claim.remarks);
  for (const ServiceLine& line : claim.serviceLines) addRemarks(line.remarks);
  // When the claim has no codes at all, neither the subheading nor the table is written.
  if (rows.empty()) return;
  doc.subheading("Adjustment & Remark Code Explanations");
  doc.table({"Code", "Type", "Plain-English Meaning"}, rows, {66, 44, 406});
}

}  // namespace

std::string exportClaimEobPdf(const Payment& payment, const RemitClaim& claim, PhiRedactor& red,
                              std::string_view today) {
  // Empty values become "-" without reaching the redactor. The payee TIN below calls the redactor
  // directly because it is only added when non-empty.
  const auto masked = [&](RedactionCategory category, std::string_view value) {
    return value.empty() ? std::string("-") : red.token(category, value);
  };
  PdfDocument doc;
  doc.heading("Explanation of Benefits / Single-Claim Remittance Extract", 15);
  doc.paragraph("Isolated single-claim copy (Secondary COB / Patient Ready) | Contains zero other patients' PHI | "
                "Generated locally: " +
                    std::string(today),
                paragraphAt(8.5, true));
  doc.hr();

  const PayerIdentity& payer = payment.payer;
  const PayeeIdentity& payee = payment.payee;
  std::string payeeIds = masked(RedactionCategory::Payee, payee.npi);
  if (!payee.tin.empty()) payeeIds += " / TIN " + red.token(RedactionCategory::Payee, payee.tin);
  // Falls back to the production date when the payment date is empty.
  const std::string_view paymentDate =
      !payment.paymentDate.empty() ? payment.paymentDate.text() : payment.productionDate.text();
  doc.subheading("Payer & Remittance Header");
  // The payer name is shown unredacted. It falls back to the payer ID, then to "Unknown Payer".
  doc.table({"Field", "Value", "Field", "Value"},
            {
                {"Payer", !payer.name.empty() ? payer.name : !payer.id.empty() ? payer.id : "Unknown Payer",
                 "Payment Date (BPR16)", orDash(paymentDate)},
                {"Payee / Provider", masked(RedactionCategory::Org, payee.name), "Method (BPR04)",
                 orDash(payment.method)},
                {"Payee NPI / TIN", payeeIds, "Check / EFT Trace", masked(RedactionCategory::Trace, payment.traceNumber)},
            },
            {95, 175, 105, 141});

  const PersonName patient = claim.patient();
  const std::string status(claim.status());
  const std::string_view from = claim.statementFrom.text();
  const std::string_view to = claim.statementTo.text();
  std::string filing;
  // Filing shows the crossover payer and a middle dot before the filing indicator, e.g.
  // "<crossover> · MB", or the indicator alone.
  if (const auto crossover = claim.crossoverPayer()) filing.append(*crossover).append(" \u00b7 ");
  filing.append(claim.filingIndicator());
  doc.subheading("Patient & Claim Summary");
  // Status reads "<code> - <name>", with "Other" for an unnamed code. The period shows "from to
  // to" only when the end date exists and differs from the start.
  doc.table({"Field", "Value", "Field", "Value"},
            {
                {"Patient Name", orDash(patientDisplayName(claim, red)), "PCN (CLP01)",
                 masked(RedactionCategory::Pcn, claim.pcn())},
                {"Member ID", masked(RedactionCategory::Member, patient.id), "Payer ICN (CLP07)",
                 masked(RedactionCategory::Icn, claim.payerClaimControl())},
                {"Claim Status (CLP02)",
                 status.empty() ? std::string("-") : status + " - " + std::string(claimStatusName(status).value_or("Other")),
                 "Statement Period",
                 !to.empty() && to != from ? orDash(from) + " to " + std::string(to) : orDash(from)},
                {"Rendering NPI", masked(RedactionCategory::Clinician, claim.renderingNpi()), "Crossover / Filing",
                 orDash(filing)},
            },
            {100, 170, 100, 146});

  std::vector<PdfRow> lines;
  // The total sums claim-level adjustments and every line's adjustments of all groups. Each line's
  // patient share counts only its PR-group adjustments.
  Cents adjustmentTotal = 0;
  for (const CasAdjustment& a : claim.adjustments) adjustmentTotal += a.amount;
  for (const ServiceLine& line : claim.serviceLines) {
    Cents patientShare = 0;
    for (const CasAdjustment& a : line.adjustments) {
      adjustmentTotal += a.amount;
      if (a.group() == "PR") patientShare += a.amount;
    }
    lines.push_back({orDash(lineServiceDate(line, claim)), procedureText(line),
                     std::string(line.units()), money(line.charge), money(line.allowed), money(line.paid),
                     money(patientShare), adjustmentsCell(line.adjustments)});
  }
  // A claim without service lines still gets one claim-level row: quantity "1", allowed "-", and
  // the claim's charge, paid, patient responsibility and adjustments.
  if (claim.serviceLines.empty())
    lines.push_back({orDash(from), "(Claim level)", "1", money(claim.charge), "-", money(claim.paid),
                     money(claim.patientResponsibility), adjustmentsCell(claim.adjustments)});
  doc.subheading("Service-Line Breakdown");
  doc.table({"DOS", "CPT / Mod", "Qty", "Billed", "Allowed", "Paid", "Pat. Resp", "Adjustments"}, lines,
            {58, 78, 24, 52, 52, 52, 52, 148});

  doc.subheading("Claim Financial Totals");
  // The tie-out shows "Balanced ($0.00)" when the claim balances, or otherwise "Off" with its
  // balance difference as an amount cell.
  doc.table({"Total Billed (CLP03)", "Total Adjustments (CAS)", "Patient Resp. (CLP05)", "Total Paid (CLP04)",
             "Claim Tie-Out"},
            {{money(claim.charge), money(adjustmentTotal), money(claim.patientResponsibility), money(claim.paid),
              claim.balanced ? PdfCell("Balanced ($0.00)") : PdfCell::amount("Off " + formatUsd(claim.balanceDiff))}},
            {104, 114, 104, 98, 96});

  codeExplanations(doc, claim);
  doc.paragraph(
      "Privacy notice: Extracted locally in browser/desktop memory from X12 835 ERA with 0 bytes uploaded. This "
      "document contains only the single claim shown above and excludes all other patients from the original "
      "remittance file.",
      paragraphAt(8, true));
  return doc.toBytes();
}

}  // namespace qv
