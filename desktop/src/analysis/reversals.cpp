// Reversals across payments: when a later payment reverses a claim (CLP02 22),
// what was found on the claim it reverses is recoverable no more, and says so
// with what the payer did instead.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "../ingest/dates.h"
#include "../ingest/money.h"
#include "helpers.h"
#include "pipeline.h"

namespace qv {

namespace {

// When the payer answered the claim: its payment's date, else the payment's
// production date; empty when the payment has neither.
std::string_view answeredOn(const Payment& payment) {
  const std::string_view date = payment.paymentDate.text();
  return date.empty() ? payment.productionDate.text() : date;
}

constexpr std::int32_t kNoDay = INT32_MIN;

// A date as a day number, compared as the dates are; kNoDay for none.
std::int32_t dayOf(std::string_view date) {
  CivilDate d;
  if (!parseIsoDate(date, d)) return kNoDay;
  return static_cast<std::int32_t>(daysFromCivil(d.year, d.month, d.day));
}

// What the search for a reversed claim reads of one claim, kept together so
// that a long list of claims of one number is read in one pass.
struct Answered {
  std::uint32_t claim = 0;  // position in the run's claims
  std::int32_t day = kNoDay;  // answeredOn as a day number
  const Payment* payment = nullptr;
  Cents charge = 0;
  Cents paid = 0;

  // A reversal takes back the amounts of the claim it reverses: charge and
  // payment negated.
  bool mirrors(const Answered& reversal) const noexcept {
    return charge == -reversal.charge && paid == -reversal.paid;
  }
  // True when this claim was answered before `reversal`: in another payment,
  // on an earlier date. On the same date, or where a date is missing, the
  // order of the files tells nothing, so only a claim whose amounts the
  // reversal takes back exactly counts as before it. A payment never reverses
  // a claim it pays itself.
  bool before(const Answered& reversal) const noexcept {
    if (payment == reversal.payment) return false;
    if (day != kNoDay && reversal.day != kNoDay && day != reversal.day) return day < reversal.day;
    return mirrors(reversal);
  }
};

// The claims of a payment follow one another: its date is read once for them.
class AnsweredClaims {
 public:
  explicit AnsweredClaims(const std::vector<AnalysisClaim>& claims) : claims_(claims) {}
  Answered operator()(std::uint32_t i) {
    const AnalysisClaim& c = claims_[i];
    if (c.payment != payment_) {
      payment_ = c.payment;
      day_ = dayOf(answeredOn(*c.payment));
    }
    return {i, day_, c.payment, c.remit->charge, c.remit->paid};
  }

 private:
  const std::vector<AnalysisClaim>& claims_;
  const Payment* payment_ = nullptr;
  std::int32_t day_ = kNoDay;
};

}  // namespace

void applyReversals(AnalysisRun& run) {
  auto& claims = run.claims;
  std::vector<std::uint32_t> reversals;
  for (std::uint32_t i = 0; i < claims.size(); ++i)
    if (claims[i].reversal()) reversals.push_back(i);
  if (reversals.empty()) return;

  // The claims filed under the numbers of the reversals, by payer claim
  // control number (CLP07) and by claim number (CLP01), in input order: a run
  // with few reversals files few claims. They are filed by the numbers'
  // hashes, which the run made while it read the claims; a claim's number is
  // read again (to tell a hash shared by chance) only for the few claims that
  // the other tests leave. A payer reverses only its own claims.
  std::unordered_map<std::uint32_t, std::vector<Answered>> byIcn, byPcn;
  for (const std::uint32_t r : reversals) {
    if (const std::uint32_t h = run.claimNumbers[r].icn) byIcn.try_emplace(h);
    if (const std::uint32_t h = run.claimNumbers[r].pcn) byPcn.try_emplace(h);
  }
  AnsweredClaims answered(claims);
  for (std::uint32_t i = 0; i < claims.size(); ++i) {
    const AnalysisClaim& c = claims[i];
    if (c.reversal() || c.predetermination()) continue;
    const AnalysisRun::NumberHashes& h = run.claimNumbers[i];
    if (h.icn)
      if (const auto it = byIcn.find(h.icn); it != byIcn.end()) it->second.push_back(answered(i));
    if (h.pcn)
      if (const auto it = byPcn.find(h.pcn); it != byPcn.end()) it->second.push_back(answered(i));
  }
  static const std::vector<Answered> kNone;
  const auto listOf = [&](const std::unordered_map<std::uint32_t, std::vector<Answered>>& table,
                          std::uint32_t hash) -> const std::vector<Answered>& {
    const auto it = hash ? table.find(hash) : table.end();
    return it == table.end() ? kNone : it->second;
  };
  std::string owned, ownedOther;
  const auto sameNumber = [&](std::string_view a, std::string_view b) {
    const std::string_view x = isTrimmedUpper(a) ? a : std::string_view(owned = trimmedUpper(a));
    const std::string_view y = isTrimmedUpper(b) ? b : std::string_view(ownedOther = trimmedUpper(b));
    return x == y;
  };

  // Earlier reversals first, so that a claim reversed, reprocessed and
  // reversed again has each reversal take back its own claim. Reversals
  // without a date come last.
  const auto dateKey = [&](std::uint32_t i) {
    const std::string_view date = answeredOn(*claims[i].payment);
    return date.empty() ? std::string_view("~") : date;
  };
  std::stable_sort(reversals.begin(), reversals.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return dateKey(a) < dateKey(b); });

  std::vector<char> reversed(claims.size(), 0);
  TextArena& texts = run.result.texts;
  for (const std::uint32_t r : reversals) {
    const Answered reversal = answered(r);
    const std::string_view reversedOn = answeredOn(*reversal.payment);
    const std::vector<Answered>& sameIcn = listOf(byIcn, run.claimNumbers[r].icn);
    const std::vector<Answered>& samePcn = listOf(byPcn, run.claimNumbers[r].pcn);
    const std::string_view icn = claims[r].remit->payerClaimControl();
    const auto samePayer = [&](const Answered& c) { return claims[c.claim].payerKey == claims[r].payerKey; };
    const auto icnOf = [&](const Answered& c) { return sameNumber(claims[c.claim].remit->payerClaimControl(), icn); };
    const auto pcnOf = [&](const Answered& c) { return sameNumber(claims[c.claim].pcn, claims[r].pcn); };
    const bool icnKnown = std::any_of(sameIcn.begin(), sameIcn.end(), [&](const Answered& c) { return samePayer(c) && icnOf(c); });

    // The claim reversed: of the payer claim control number, else of the claim
    // number; answered before the reversal and not reversed yet; one whose
    // amounts the reversal takes back exactly before any other, then the latest.
    const Answered* original = nullptr;
    bool originalMirrors = false;
    for (const Answered& c : icnKnown ? sameIcn : samePcn) {
      if (reversed[c.claim] || !c.before(reversal) || !samePayer(c)) continue;
      if (!(icnKnown ? icnOf(c) : pcnOf(c))) continue;
      const bool m = c.mirrors(reversal);
      if (!original || (m && !originalMirrors) || (m == originalMirrors && c.day >= original->day)) {
        original = &c;
        originalMirrors = m;
      }
    }
    if (!original) continue;
    reversed[original->claim] = 1;

    // The claim as the payer processed it again: one of the reversal's own
    // payment, else the first one answered after it.
    const Answered* again = nullptr;
    for (const std::vector<Answered>* list : {&sameIcn, &samePcn})
      for (const Answered& c : *list) {
        if (c.claim == original->claim || reversed[c.claim]) continue;
        const bool same = c.payment == reversal.payment;
        if (!same && (c.day == kNoDay || reversal.day == kNoDay || c.day <= reversal.day)) continue;
        if (!samePayer(c) || !(list == &sameIcn ? icnOf(c) : pcnOf(c))) continue;
        const bool againSame = again && again->payment == reversal.payment;
        if (!again || (same && !againSame) || (!same && !againSame && c.day < again->day)) again = &c;
      }

    std::string note = reversedOn.empty() ? "Reversed in a later payment" : "Reversed on " + std::string(reversedOn);
    if (again) note += " and reprocessed: paid " + centsToDecimal(again->paid);
    note += ".";
    run.reversedClaims.emplace(claims[original->claim].id, texts.add(note));
  }
  if (run.reversedClaims.empty()) return;

  // What was found on a reversed claim stays to be seen, with nothing to recover.
  for (AnalysisLine& line : run.result.lines) {
    if (!reversed[static_cast<std::size_t>(line.claim - claims.data())]) continue;
    const std::string_view note = run.reversedClaims.at(line.claim->id);
    line.reason = line.reason.empty() ? note : texts.join({line.reason, " ", note});
  }
  for (RecoveryItem& item : run.result.items) {
    if (!item.claimId) continue;
    const auto it = run.reversedClaims.find(*item.claimId);
    if (it == run.reversedClaims.end()) continue;
    item.reason = texts.join({item.reason, " ", it->second});
    item.recoverable = 0;
    item.score = 0;
  }
}

}  // namespace qv
