// The payments view's queries: each payment of the analysed remittance files as
// its card shows it (the tie-out of the claims, the provider-level adjustments
// and the journal entry that books them), the files' own notes, the tie-out of
// the payments to bank deposits with the deposits no payment explains, and the
// prompt-pay candidates. Identifiers pass through the redactor.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../analysis/analysis_records.h"
#include "../analysis/bank_matching.h"
#include "../analysis/phi_redactor.h"
#include "../ingest/remit_records.h"

namespace qv {

// BPR02 as money that arrived: negated for a debit (BPR03 "D").
constexpr Cents netPayment(const Payment& payment) noexcept {
  return payment.creditDebit == "D" ? -payment.amount : payment.amount;
}

// The journal entry that books a payment: the bank line, the claim payments and
// one line per provider-level adjustment, tab-separated, one line each. The
// trace and the adjustments' references pass through the redactor.
std::string journalEntryText(const Payment& payment, PhiRedactor& redactor);

// One provider-level adjustment as the card's table shows it.
struct PlbRow {
  std::string_view reason;
  std::optional<std::string_view> reasonName;  // none when the reason has no name
  std::string reference;                        // through the redactor; empty when none
  std::string_view fiscalPeriod;
  Cents amount = 0;
};

// One payment as its card shows it.
struct PaymentCard {
  const RemitFile* file = nullptr;
  const Payment* payment = nullptr;
  std::string trace;      // through the redactor
  std::string payeeName;  // through the redactor (org)
  std::string payeeId;    // the payee's NPI, else its TIN, through the redactor (payee)
  std::optional<std::string> payeeTin;  // through the redactor; none without a TIN
  std::vector<PlbRow> plbs;              // every adjustment of every PLB, in order
  std::optional<std::string> journalEntry;  // only when the payment has PLB segments
};

PaymentCard paymentCard(const RemitFile& file, const Payment& payment, PhiRedactor& redactor);

struct PaymentCards {
  std::size_t total = 0;  // payments of all the files
  std::vector<PaymentCard> cards;
};

// `count` cards from `offset`, files in order and payments in file order.
PaymentCards paymentCards(const std::vector<const RemitFile*>& files, std::size_t offset, std::size_t count,
                          PhiRedactor& redactor);

// A file-level issue with the name of its file.
struct FileNote {
  std::string_view fileName;
  const ParseIssue* issue = nullptr;
};

std::vector<FileNote> fileNotes(const std::vector<const RemitFile*>& files);

// A bank deposit as a table of the view shows it.
struct DepositRow {
  const BankDeposit* deposit = nullptr;
  std::string trace;  // through the redactor; empty when none
};

// How the payments tie out to the bank deposits: the counts of the badge row,
// each payment's match (deposits named by their position in the given list),
// and the deposits that no payment took, in list order.
struct BankTieOut {
  DepositMatchResult result;
  std::vector<DepositRow> unmatched;
};

BankTieOut bankTieOut(const std::vector<const RemitFile*>& files, const BankDepositList& deposits, PhiRedactor& redactor);

// A prompt-pay candidate with its PCN through the redactor.
struct PromptPayRow {
  const PromptPayCandidate* candidate = nullptr;
  std::string pcn;
};

struct PromptPayWindow {
  std::size_t total = 0;
  std::vector<PromptPayRow> rows;
};

// `count` of the analysis's prompt-pay candidates from `offset`, in its order.
PromptPayWindow promptPayWindow(const Analysis& analysis, std::size_t offset, std::size_t count, PhiRedactor& redactor);

}  // namespace qv
