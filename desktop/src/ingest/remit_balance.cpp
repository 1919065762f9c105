#include "remit_balance.h"

#include <cmath>
#include <cstdio>

#include "js_compat.h"

namespace qv {

namespace remit_issue {

namespace {

ParseIssue issue(IssueSeverity severity, std::string_view code, std::string message,
                 std::optional<std::uint32_t> segment = std::nullopt, const char* hint = nullptr) {
  ParseIssue out;
  out.severity = severity;
  out.code = std::string(code);
  out.message = std::move(message);
  out.segmentIndex = segment;
  if (hint) out.hint = std::string(hint);
  return out;
}

constexpr auto kError = IssueSeverity::Error;
constexpr auto kWarning = IssueSeverity::Warning;

std::string cat(std::initializer_list<std::string_view> parts) {
  std::size_t n = 0;
  for (auto p : parts) n += p.size();
  std::string out;
  out.reserve(n);
  for (auto p : parts) out.append(p);
  return out;
}

}  // namespace

ParseIssue noIsa() {
  return issue(kWarning, "NO_ISA", "File has no ISA envelope; delimiters were inferred from the ST segment.");
}

ParseIssue not835(std::string_view st01, std::uint32_t st) {
  return issue(kWarning, "NOT_835", cat({"Skipped transaction set ", st01, " (not an 835)."}), st);
}

ParseIssue truncated(std::string_view st02, std::uint32_t st) {
  return issue(kError, "TRUNCATED",
               cat({"Transaction ST*835*", st02, " has no matching SE segment. The file appears truncated."}), st,
               "Re-download the ERA from your clearinghouse; a partial file cannot be reconciled reliably.");
}

ParseIssue componentSepMismatch(std::string_view found, std::string_view declared, std::uint32_t segment) {
  return issue(kWarning, "COMPONENT_SEP_MISMATCH",
               cat({"Composite element uses \"", found, "\" instead of ISA16 \"", declared,
                    "\"; parsed automatically."}),
               segment,
               "Common when a clearinghouse re-wraps an 835 in a new ISA envelope without rewriting inner "
               "separators.");
}

ParseIssue bpr16Shifted(std::uint32_t bpr) {
  return issue(kWarning, "BPR16_SHIFTED",
               "Payment date was placed in BPR15 instead of BPR16 (shifted check BPR); recovered automatically.", bpr);
}

ParseIssue bpr16Missing(std::string_view bpr16, std::uint32_t bpr) {
  if (bpr16.empty())
    return issue(kWarning, "BPR16_MISSING", "BPR16 (payment effective date) is missing or invalid.", bpr);
  return issue(kWarning, "BPR16_MISSING",
               cat({"BPR16 (payment effective date \"", bpr16, "\") is not a valid calendar date."}), bpr);
}

ParseIssue bprBankMissing(std::uint32_t bpr) {
  return issue(kWarning, "BPR_BANK_MISSING",
               "BPR12\u2013BPR15 (receiver bank routing/account) are incomplete for an electronic payment.", bpr,
               "Non-blocking: reconciliation still runs, but bank tie-out by account will need the TRN02 trace "
               "number.");
}

ParseIssue n1peIdMissing(std::uint32_t n1) {
  return issue(kWarning, "N1PE_ID_MISSING", "N103/N104 (payee identifier) missing on N1*PE.", n1);
}

ParseIssue badAmount(std::string_view segmentId, std::size_t position, std::string_view text, std::uint32_t segment) {
  char pos[24];
  std::snprintf(pos, sizeof pos, "%02zu", position);
  // An amount written as one but beyond what the system holds is told as too
  // large: calling it non-numeric would send the user looking for a typo.
  if (moneyFault(text) == MoneyFault::OutOfRange)
    return issue(kError, "BAD_AMOUNT",
                 cat({segmentId, pos, " amount \"", text,
                      "\" is too large: this application handles amounts up to ", amountRangeText()}),
                 segment);
  return issue(kError, "BAD_AMOUNT", cat({segmentId, pos, " has a non-numeric amount \"", text, "\""}), segment);
}

ParseIssue claimUnbalanced(std::string_view pcn, Cents diff, std::uint32_t clp) {
  return issue(kWarning, "CLAIM_UNBALANCED",
               cat({"Claim ", pcn, ": CLP03 \u2212 \u03A3CAS \u2260 CLP04 (off by ", centsToDecimal(diff), ")"}), clp,
               "The payer's adjustments do not explain the full difference between billed and paid. Review the "
               "claim before posting.");
}

ParseIssue lineUnbalanced(std::string_view pcn, std::string_view procedure, Cents diff, std::uint32_t svc) {
  return issue(kWarning, "LINE_UNBALANCED",
               cat({"Claim ", pcn, " line ", procedure, ": SVC02 \u2212 \u03A3CAS \u2260 SVC03 (off by ",
                    centsToDecimal(diff), ")"}),
               svc);
}

ParseIssue se01Count(std::string_view se01, std::uint32_t count, std::uint32_t se) {
  return issue(kWarning, "SE01_COUNT",
               cat({"SE01 declares ", se01.empty() ? std::string_view("?") : se01,
                    " segments but the transaction contains ", std::to_string(count), "."}),
               se, "Envelope defect only. Amounts were still reconciled; tell the payer/clearinghouse if it repeats.");
}

ParseIssue noBpr(std::uint32_t st) {
  return issue(kError, "NO_BPR", "Missing BPR (financial information) segment.", st);
}

ParseIssue n1prMissing() { return issue(kWarning, "N1PR_MISSING", "Payer identification (N1*PR) is missing."); }

ParseIssue n1peMissing() { return issue(kWarning, "N1PE_MISSING", "Payee identification (N1*PE) is missing."); }

ParseIssue paymentUnbalanced(Cents net, Cents expected, Cents diff) {
  return issue(kWarning, "PAYMENT_UNBALANCED",
               cat({"BPR02 (", centsToDecimal(net), ") \u2260 \u03A3CLP04 \u2212 \u03A3PLB (", centsToDecimal(expected),
                    "); difference ", centsToDecimal(diff), "."}),
               std::nullopt,
               "The deposit does not tie out to the claims in this ERA. Check for missing claims or an unreported "
               "offset.");
}

ParseIssue plbNoReference(std::string_view reason, Cents amount, std::uint32_t plb) {
  return issue(kWarning, "PLB_NO_REFERENCE",
               cat({"PLB ", reason, " adjustment of ", centsToDecimal(amount), " has no FCN/claim reference."}), plb,
               "Ask the payer for the original claim number; untraceable takebacks are a common source of unapplied "
               "cash.");
}

}  // namespace remit_issue

void balanceLine(ServiceLine& line) noexcept {
  line.balanceDiff = subCents(subCents(line.charge, sumAmounts(line.adjustments)), line.paid);
  line.balanced = line.balanceDiff == 0;
}

void balanceClaim(RemitClaim& claim, std::span<ServiceLine> lines, IssueList& issues) {
  Cents diff = subCents(claim.charge, sumAmounts(claim.adjustments));
  for (ServiceLine& line : lines) {
    balanceLine(line);
    diff = subCents(diff, sumAmounts(line.adjustments));
  }
  claim.balanceDiff = subCents(diff, claim.paid);
  claim.balanced = claim.balanceDiff == 0;
  if (!claim.balanced) issues.push_back(remit_issue::claimUnbalanced(claim.pcn(), claim.balanceDiff, claim.segmentStart));
  for (const ServiceLine& line : lines)
    if (!line.balanced)
      issues.push_back(remit_issue::lineUnbalanced(claim.pcn(), line.procedure(), line.balanceDiff, line.segmentStart));
}

void checkSe01Count(const SegmentRef& se, std::uint32_t stIndex, IssueList& issues) {
  const std::uint32_t count = se.index - stIndex + 1;
  const std::string_view se01 = elementAt(se, 1);
  const double declared = jsToNumber(se01);
  if (!std::isfinite(declared) || declared != static_cast<double>(count))
    issues.push_back(remit_issue::se01Count(se01, count, se.index));
}

void finishPayment(Payment& payment, bool sawBpr) {
  if (!sawBpr) payment.issues.push_back(remit_issue::noBpr(payment.segmentStart));
  if (payment.payer.name.empty()) payment.issues.push_back(remit_issue::n1prMissing());
  if (payment.payee.name.empty()) payment.issues.push_back(remit_issue::n1peMissing());

  PaymentTotals& t = payment.totals;
  t.sumClaimPaid = 0;
  for (const RemitClaim& claim : payment.claims) t.sumClaimPaid = addCents(t.sumClaimPaid, claim.paid);
  t.sumPlb = 0;
  for (const Plb& plb : payment.plbs) t.sumPlb = addCents(t.sumPlb, sumAmounts(plb.adjustments));
  t.expectedPayment = subCents(t.sumClaimPaid, t.sumPlb);
  const Cents net = payment.creditDebit == "D" ? -payment.amount : payment.amount;
  t.diff = subCents(net, t.expectedPayment);
  t.balanced = net == t.expectedPayment;
  if (!t.balanced) payment.issues.push_back(remit_issue::paymentUnbalanced(net, t.expectedPayment, t.diff));

  for (const Plb& plb : payment.plbs)
    for (const PlbAdjustment& adjustment : plb.adjustments) {
      bool needsReference = false;
      for (std::string_view reason : kPlbReferenceReasons) needsReference = needsReference || adjustment.reason == reason;
      if (needsReference && adjustment.reference.empty())
        payment.issues.push_back(remit_issue::plbNoReference(adjustment.reason, adjustment.amount, plb.segmentIndex));
    }
}

}  // namespace qv
