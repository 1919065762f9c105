/*
 * Turns remittance payments into two bookkeeping hand-offs, walking files and payments in the
 * given order. The first is a deposits CSV with one row per payment. The second is IIF text in
 * which each payment becomes one DEPOSIT transaction. Its TRNS line carries the net deposit to the
 * bank account, and its SPL lines carry the claim payments to income and, when nonzero, the PLB
 * total to the PLB account. Empty payer names, methods, traces and payment dates fall back to
 * fixed texts, the control number or the production date. Every IIF text taken from a payment or
 * from the account names goes through iifText first.
 */
#include "quickbooks.h"

#include "../ingest/js_compat.h"
#include "csv_text.h"

namespace qv {

namespace {

// Returns a view, not a copy, so the fallback must outlive its use; every caller here passes a
// literal.
std::string_view orElse(std::string_view value, std::string_view fallback) {
  return value.empty() ? fallback : value;
}

// Both exports date a deposit with this, so the CSV and the IIF agree when the payment date is
// empty.
std::string_view paymentDateOf(const Payment& payment) {
  return payment.paymentDate.empty() ? payment.productionDate.text() : payment.paymentDate.text();
}

}  // namespace

std::string quoteCsv(std::string_view text) {
  std::string out;
  appendQuotedCsv(out, text, false);
  return out;
}

// Lengths and positions are counted through the UTF-16 helpers rather than by bytes. For example,
// "2024-03-07" gives "03/07/2024", while "2024-3-7" has only 8 characters and gives an empty text.
std::string usDate(std::string_view iso) {
  if (utf16Length(iso) < 10) return {};
  // Characters 6-7, 9-10 and 1-4 of YYYY-MM-DD.
  const auto chars = [&](std::size_t from, std::size_t count) {
    const std::size_t start = utf16Advance(iso, from);
    return iso.substr(start, utf16Advance(iso.substr(start), count));
  };
  std::string out;
  out.append(chars(5, 2)).push_back('/');
  out.append(chars(8, 2)).push_back('/');
  out.append(chars(0, 4));
  return out;
}

// Works byte by byte, which is enough because TAB, CR and LF are single ASCII bytes. For example,
// "\tA\r\n\tB\n" becomes " A B " and then "A B" after the trim.
std::string iifText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool inRun = false;
  for (const char c : text) {
    if (c == '\t' || c == '\r' || c == '\n') {
      if (!inRun) out.push_back(' ');
      inRun = true;
    } else {
      out.push_back(c);
      inRun = false;
    }
  }
  return std::string(jsTrim(out));
}

// Only the exact text "D" negates; any other flag, including an empty one, keeps the amount. For
// example, 15000 cents with "D" gives -15000.
Cents netDeposit(const Payment& payment) noexcept {
  return payment.creditDebit == "D" ? -payment.amount : payment.amount;
}

// The CSV opens with a byte order mark, and every line, including the header, ends in CRLF. The
// PLB column is the negated PLB total, so a take-back (a positive PLB) shows as a negative offset
// next to the claim payments.
std::string exportQboDepositsCsv(const std::vector<const RemitFile*>& remitFiles) {
  std::string out(kByteOrderMark);
  out += "Date,Description,Payer,Trace (TRN02),Method,Claim Payments (CLP04),PLB Offsets,Net Deposit (BPR02)";
  out.append(kCrLf);
  for (const RemitFile* file : remitFiles) {
    for (const Payment& payment : file->payments) {
      // For example, an empty method, payer name P and 3 claims give "ERA EFT P (3 claims)".
      const std::string description = "ERA " + std::string(orElse(payment.method, "EFT")) + " " +
                                      std::string(orElse(payment.payer.name, "Payer")) + " (" +
                                      std::to_string(payment.claims.size()) + " claims)";
      appendQuotedCsv(out, paymentDateOf(payment), false);
      out.push_back(',');
      appendQuotedCsv(out, description, true);
      out.push_back(',');
      appendQuotedCsv(out, orElse(payment.payer.name, "Unknown payer"), true);
      out.push_back(',');
      appendQuotedCsv(out, payment.traceNumber, true);
      out.push_back(',');
      appendQuotedCsv(out, payment.method, true);
      out.push_back(',');
      appendQuotedCsv(out, centsToDecimal(payment.totals.sumClaimPaid), false);
      out.push_back(',');
      appendQuotedCsv(out, centsToDecimal(-payment.totals.sumPlb), false);
      out.push_back(',');
      appendQuotedCsv(out, centsToDecimal(netDeposit(payment)), false);
      out.append(kCrLf);
    }
  }
  return out;
}

std::string exportQuickbooksIif(const std::vector<const RemitFile*>& remitFiles, const IifAccounts& accounts) {
  std::string out;
  // Fields are joined by TAB with no quoting or escaping, so every text must already be cleaned of
  // TAB, CR and LF.
  const auto line = [&out](std::initializer_list<std::string_view> fields) {
    bool first = true;
    for (const std::string_view field : fields) {
      if (!first) out.push_back('\t');
      out.append(field);
      first = false;
    }
    out.append(kCrLf);
  };
  // These three header lines declare the columns of the TRNS, SPL and ENDTRNS lines that follow
  // for each payment.
  line({"!TRNS", "TRNSTYPE", "DATE", "ACCNT", "NAME", "AMOUNT", "DOCNUM", "MEMO"});
  line({"!SPL", "TRNSTYPE", "DATE", "ACCNT", "NAME", "AMOUNT", "DOCNUM", "MEMO"});
  line({"!ENDTRNS"});
  // The account names are cleaned once, before the loop, since they are the same on every
  // transaction.
  const std::string bank = iifText(accounts.bank), income = iifText(accounts.income), plbAccount = iifText(accounts.plb);
  for (const RemitFile* file : remitFiles) {
    for (const Payment& payment : file->payments) {
      const std::string date = usDate(paymentDateOf(payment));
      const std::string name = iifText(orElse(payment.payer.name, "Insurance Payer"));
      const std::string docnum = iifText(orElse(payment.traceNumber, payment.controlNumber));
      const std::string memo = iifText("ERA " + std::string(orElse(payment.method, "EFT")) + " (" +
                                       std::to_string(payment.claims.size()) + " claims)");
      // For a credit payment whose net is claims paid less PLB, the lines balance. For example,
      // paid 100.00 and PLB 10.00 give TRNS 90.00, SPL -100.00 and SPL 10.00, which sum to zero.
      line({"TRNS", "DEPOSIT", date, bank, name, centsToDecimal(netDeposit(payment)), docnum, memo});
      line({"SPL", "DEPOSIT", date, income, name, centsToDecimal(-payment.totals.sumClaimPaid), docnum,
            "Sum of CLP04 claim payments"});
      // A payment without provider-level adjustments gets only the income split.
      if (payment.totals.sumPlb != 0)
        line({"SPL", "DEPOSIT", date, plbAccount, name, centsToDecimal(payment.totals.sumPlb), docnum,
              "PLB provider-level adjustments"});
      line({"ENDTRNS"});
    }
  }
  return out;
}

}  // namespace qv
