// Deposit matching: ties every 835 payment to the bank credit that carries it,
// first by EFT trace number, then by amount and date.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../ingest/remit_records.h"
#include "bank_statement.h"

namespace qv {

// NoDepositExpected: a payment that moves no money (BPR02 of 0, or BPR01 H,
// notification only), which no deposit carries.
enum class DepositMatchStatus {
  MatchedTrace,
  AmountMismatch,
  MatchedAmountDate,
  MultipleCandidates,
  MissingDeposit,
  NoDepositExpected,
};

// "matched_trace", "amount_mismatch", "matched_amount_date", "multiple_candidates",
// "missing_deposit", "no_deposit_expected".
std::string_view depositMatchStatusName(DepositMatchStatus status) noexcept;
// "exact", "low", "low", "ambiguous", "none", "none".
std::string_view depositMatchConfidence(DepositMatchStatus status) noexcept;

// True for a payment that moves no money: nothing paid (BPR02 0), or a
// notification only (BPR01 H).
bool movesNoMoney(const Payment& payment) noexcept;

// The match of one payment. Deposits are named by their position in the input
// list, since deposits of different statements may share an id.
struct DepositMatch {
  std::string paymentId;
  std::optional<std::size_t> deposit;
  std::vector<std::size_t> candidates;  // only with MultipleCandidates
  DepositMatchStatus status = DepositMatchStatus::MissingDeposit;
  Cents diffCents = 0;
};

struct DepositMatchResult {
  std::vector<DepositMatch> matches;           // one per payment, in payment order
  std::vector<std::size_t> unmatchedDeposits;  // taken by no payment, input order
  std::size_t matchedCount = 0;
  std::size_t lowConfidenceCount = 0;
  std::size_t ambiguousCount = 0;
  std::size_t missingDepositCount = 0;
  std::size_t noDepositExpectedCount = 0;
  std::size_t mismatchCount = 0;
  std::size_t duplicateDepositsCount = 0;
};

DepositMatchResult matchDeposits(const std::vector<const RemitFile*>& remits, const BankDepositList& deposits);

}  // namespace qv
