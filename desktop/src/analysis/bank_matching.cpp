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

bool contains(std::string_view haystack, std::string_view needle) noexcept {
  return haystack.find(needle) != std::string_view::npos;
}

// The fewest characters a trace needs to be found inside a longer one: the
// shortest trace that trace extraction takes. A short slip or check number
// ("4433") is a piece of many long traces and names none of them.
constexpr std::size_t kShortestContainedTrace = 6;

// Two normalised traces name one payment when they are equal, or when the
// longer holds the shorter and the shorter is long enough to mean something.
bool sameTrace(std::string_view a, std::string_view b) noexcept {
  if (a == b) return true;
  const std::string_view shorter = a.size() < b.size() ? a : b;
  const std::string_view longer = a.size() < b.size() ? b : a;
  return shorter.size() >= kShortestContainedTrace && contains(longer, shorter);
}

}  // namespace

DepositMatchResult matchDeposits(const std::vector<const RemitFile*>& remits, const BankDepositList& deposits) {
  DepositMatchResult result;

  std::vector<std::string> traces, descriptions;
  traces.reserve(deposits.size());
  descriptions.reserve(deposits.size());
  std::unordered_set<std::string> keys;
  for (const BankDeposit& d : deposits) {
    traces.push_back(normalizeRef(d.trace));
    descriptions.push_back(normalizeRef(d.description));
    if (!keys.insert(d.date + "|" + std::to_string(d.amount) + "|" + traces.back()).second)
      ++result.duplicateDepositsCount;
  }

  std::vector<bool> taken(deposits.size(), false);
  for (const RemitFile* file : remits) {
    for (const Payment& payment : file->payments) {
      const Cents amount = payment.creditDebit == "D" ? -payment.amount : payment.amount;
      const std::string trace = normalizeRef(payment.traceNumber);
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
      if (!trace.empty()) {
        for (std::size_t i = 0; i < deposits.size(); ++i) {
          if (taken[i]) continue;
          const std::string& t = traces[i];
          if ((!t.empty() && sameTrace(t, trace)) || contains(descriptions[i], trace))
            byTrace.push_back(i);
        }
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
