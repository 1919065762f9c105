#include "bank_matching.h"

#include <cstdlib>
#include <unordered_set>

#include "../ingest/dates.h"

namespace qv {

namespace {

struct StatusNames {
  std::string_view name;
  std::string_view confidence;
};

// Indexed by DepositMatchStatus.
constexpr StatusNames kStatusNames[] = {
    {"matched_trace", "exact"},           {"amount_mismatch", "low"},  {"matched_amount_date", "low"},
    {"multiple_candidates", "ambiguous"}, {"missing_deposit", "none"},  {"no_deposit_expected", "none"},
};

}  // namespace

std::string_view depositMatchStatusName(DepositMatchStatus status) noexcept {
  return kStatusNames[static_cast<std::size_t>(status)].name;
}

std::string_view depositMatchConfidence(DepositMatchStatus status) noexcept {
  return kStatusNames[static_cast<std::size_t>(status)].confidence;
}

bool movesNoMoney(const Payment& payment) noexcept { return payment.amount == 0 || payment.handlingCode == "H"; }

namespace {

// True when either date is missing or the two lie at most 5 days apart. A date
// that cannot be read counts as lying outside the window.
bool withinFiveDays(std::string_view a, std::string_view b) {
  if (a.empty() || b.empty()) return true;
  CivilDate x, y;
  if (!parseIsoDate(a, x) || !parseIsoDate(b, y)) return false;
  return std::llabs(daysFromCivil(x.year, x.month, x.day) - daysFromCivil(y.year, y.month, y.day)) <= 5;
}

}  // namespace

DepositMatchResult matchDeposits(const std::vector<const RemitFile*>& remits, const BankDepositList& deposits) {
  DepositMatchResult result;

  std::vector<TraceText> traces, descriptions;
  traces.reserve(deposits.size());
  descriptions.reserve(deposits.size());
  std::unordered_set<std::string> keys;
  for (const BankDeposit& d : deposits) {
    traces.push_back(traceText(d.trace));
    descriptions.push_back(traceText(d.description));
    if (!keys.insert(d.date + "|" + std::to_string(d.amount) + "|" + normalizeRef(d.trace)).second)
      ++result.duplicateDepositsCount;
  }

  std::vector<bool> taken(deposits.size(), false);
  for (const RemitFile* file : remits) {
    for (const Payment& payment : file->payments) {
      const Cents amount = payment.creditDebit == "D" ? -payment.amount : payment.amount;
      const TraceText trace = traceText(payment.traceNumber);
      const std::string_view date = payment.paymentDate.text();
      const auto sameAmountAndDate = [&](std::size_t i) {
        return deposits[i].amount == amount && withinFiveDays(deposits[i].date, date);
      };

      DepositMatch match;
      match.paymentId = payment.id;
      // No deposit carries a payment that moves no money: none is looked for.
      if (movesNoMoney(payment)) {
        match.status = DepositMatchStatus::NoDepositExpected;
        ++result.noDepositExpectedCount;
        result.matches.push_back(std::move(match));
        continue;
      }
      std::vector<std::size_t> byTrace;
      if (!trace.key.empty()) {
        for (std::size_t i = 0; i < deposits.size(); ++i)
          if (!taken[i] && (sameTrace(traces[i], trace) || namesTrace(descriptions[i], trace))) byTrace.push_back(i);
      }

      if (!byTrace.empty()) {
        std::optional<std::size_t> chosen;
        if (byTrace.size() == 1) {
          chosen = byTrace[0];
        } else {
          std::vector<std::size_t> exact;
          for (std::size_t i : byTrace)
            if (sameAmountAndDate(i)) exact.push_back(i);
          if (exact.size() == 1) chosen = exact[0];
        }
        if (chosen) {
          taken[*chosen] = true;
          match.deposit = chosen;
          match.diffCents = deposits[*chosen].amount - amount;
          match.status = match.diffCents == 0 ? DepositMatchStatus::MatchedTrace : DepositMatchStatus::AmountMismatch;
        } else {
          match.status = DepositMatchStatus::MultipleCandidates;
          match.candidates = std::move(byTrace);
        }
      } else {
        std::vector<std::size_t> byAmount;
        for (std::size_t i = 0; i < deposits.size(); ++i)
          if (!taken[i] && sameAmountAndDate(i)) byAmount.push_back(i);
        if (byAmount.size() > 1) {
          match.status = DepositMatchStatus::MultipleCandidates;
          match.candidates = std::move(byAmount);
        } else if (byAmount.size() == 1) {
          taken[byAmount[0]] = true;
          match.deposit = byAmount[0];
          match.status = DepositMatchStatus::MatchedAmountDate;
        } else {
          match.status = DepositMatchStatus::MissingDeposit;
          match.diffCents = -amount;
        }
      }

      switch (match.status) {
        case DepositMatchStatus::MatchedTrace:
          ++result.matchedCount;
          break;
        case DepositMatchStatus::AmountMismatch:
          ++result.mismatchCount;
          break;
        case DepositMatchStatus::MatchedAmountDate:
          ++result.matchedCount;
          ++result.lowConfidenceCount;
          break;
        case DepositMatchStatus::MultipleCandidates:
          ++result.ambiguousCount;
          break;
        case DepositMatchStatus::MissingDeposit:
          ++result.missingDepositCount;
          break;
        case DepositMatchStatus::NoDepositExpected:
          break;
      }
      result.matches.push_back(std::move(match));
    }
  }

  for (std::size_t i = 0; i < deposits.size(); ++i)
    if (!taken[i]) result.unmatchedDeposits.push_back(i);
  return result;
}

}  // namespace qv
