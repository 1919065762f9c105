#include "payment_cards.h"

#include <algorithm>

#include "../codes/payment_codes.h"

namespace qv {

namespace {

// "$" and the amount's magnitude in dollars with two decimals, without grouping.
std::string journalMoney(Cents cents) {
  const std::uint64_t magnitude = cents < 0 ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
  std::string text = "$" + std::to_string(magnitude / 100) + ".";
  const std::uint64_t rest = magnitude % 100;
  text += static_cast<char>('0' + rest / 10);
  text += static_cast<char>('0' + rest % 10);
  return text;
}

std::string_view side(Cents amount) noexcept { return amount >= 0 ? "DR" : "CR"; }

void appendLine(std::string& out, std::string_view side, std::string_view account, Cents amount) {
  out += '\n';
  out += side;
  out += '\t';
  out += account;
  out += '\t';
  out += journalMoney(amount);
}

}  // namespace

std::string journalEntryText(const Payment& payment, PhiRedactor& redactor) {
  const Cents net = netPayment(payment);
  std::string out = "Journal Entry — ";
  out += payment.payer.name.empty() ? std::string_view("Payer") : std::string_view(payment.payer.name);
  out += " | Date ";
  out += payment.paymentDate.empty() ? std::string_view("-") : payment.paymentDate.text();
  out += " | Trace ";
  out += redactor.token(RedactionCategory::Trace, payment.traceNumber);
  appendLine(out, side(net), "Operating Bank / Cash (BPR02)", net);
  appendLine(out, "CR", "Insurance Claim Payments / A/R (Sum CLP04)", payment.totals.sumClaimPaid);
  for (const Plb& plb : payment.plbs)
    for (const PlbAdjustment& adjustment : plb.adjustments) {
      std::string account;
      if (adjustment.reason == "L6" && adjustment.amount < 0) {
        account = "Prompt-Pay Interest Income (PLB-L6)";
      } else {
        account = "PLB Suspense — " + adjustment.reason + " (";
        account += plbReasonName(adjustment.reason).value_or("Adjustment");
        account += ")";
      }
      if (adjustment.reference.empty()) {
        account += " [MISSING REF]";
      } else {
        account += " [Ref ";
        account += redactor.token(RedactionCategory::Icn, adjustment.reference);
        account += "]";
      }
      appendLine(out, side(adjustment.amount), account, adjustment.amount);
    }
  return out;
}

PaymentCard paymentCard(const RemitFile& file, const Payment& payment, PhiRedactor& redactor) {
  PaymentCard card;
  card.file = &file;
  card.payment = &payment;
  card.trace = redactor.token(RedactionCategory::Trace, payment.traceNumber);
  card.payeeName = redactor.token(RedactionCategory::Org, payment.payee.name);
  card.payeeId = redactor.token(RedactionCategory::Payee, payment.payee.npi.empty() ? payment.payee.tin : payment.payee.npi);
  if (!payment.payee.tin.empty()) card.payeeTin = redactor.token(RedactionCategory::Payee, payment.payee.tin);
  for (const Plb& plb : payment.plbs)
    for (const PlbAdjustment& adjustment : plb.adjustments)
      card.plbs.push_back({adjustment.reason, plbReasonName(adjustment.reason),
                           redactor.token(RedactionCategory::Icn, adjustment.reference), plb.fiscalPeriodDate.text(),
                           adjustment.amount});
  if (!payment.plbs.empty()) card.journalEntry = journalEntryText(payment, redactor);
  return card;
}

PaymentCards paymentCards(const std::vector<const RemitFile*>& files, std::size_t offset, std::size_t count,
                          PhiRedactor& redactor) {
  PaymentCards out;
  for (const RemitFile* file : files) out.total += file->payments.size();
  std::size_t at = 0;
  for (const RemitFile* file : files) {
    if (out.cards.size() >= count) break;
    const std::size_t n = file->payments.size();
    if (at + n <= offset) {
      at += n;
      continue;
    }
    for (std::size_t i = offset > at ? offset - at : 0; i < n && out.cards.size() < count; ++i)
      out.cards.push_back(paymentCard(*file, file->payments[i], redactor));
    at += n;
  }
  return out;
}

std::vector<FileNote> fileNotes(const std::vector<const RemitFile*>& files) {
  std::vector<FileNote> out;
  for (const RemitFile* file : files)
    for (const ParseIssue& issue : file->issues) out.push_back({file->name, &issue});
  return out;
}

BankTieOut bankTieOut(const std::vector<const RemitFile*>& files, const BankDepositList& deposits, PhiRedactor& redactor) {
  BankTieOut out{matchDeposits(files, deposits), {}};
  out.unmatched.reserve(out.result.unmatchedDeposits.size());
  for (const std::size_t i : out.result.unmatchedDeposits)
    out.unmatched.push_back({&deposits[i], redactor.token(RedactionCategory::Trace, deposits[i].trace)});
  return out;
}

PromptPayWindow promptPayWindow(const Analysis& analysis, std::size_t offset, std::size_t count, PhiRedactor& redactor) {
  PromptPayWindow out;
  const auto& all = analysis.promptPayCandidates;
  out.total = all.size();
  const std::size_t from = std::min(offset, all.size());
  const std::size_t to = from + std::min(count, all.size() - from);
  for (std::size_t i = from; i < to; ++i)
    out.rows.push_back({&all[i], redactor.token(RedactionCategory::Pcn, all[i].pcn)});
  return out;
}

}  // namespace qv
