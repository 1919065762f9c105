// Reversals across payments: when a later payment reverses a claim (CLP02 22),
// what was found on the claim it reverses is recoverable no more, and says so
// with what the payer did instead.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "../ingest/money.h"
#include "helpers.h"
#include "pipeline.h"

namespace qv {

namespace {

// When the payer answered the claim: its payment's date, else the payment's
// production date; empty when the payment has neither.
std::string_view answeredOn(const AnalysisClaim& claim) {
  const std::string_view date = claim.payment->paymentDate.text();
  return date.empty() ? claim.payment->productionDate.text() : date;
}

// A reversal takes back the amounts of the claim it reverses: charge and
// payment negated.
bool mirrors(const AnalysisClaim& claim, const AnalysisClaim& reversal) {
  return claim.remit->charge == -reversal.remit->charge && claim.remit->paid == -reversal.remit->paid;
}

// True when `claim` was answered before `reversal`: in another payment, on an
// earlier date. On the same date, or where a date is missing, the order of the
// files tells nothing, so only a claim whose amounts the reversal takes back
// exactly counts as before it. A payment never reverses a claim it pays itself.
bool answeredBefore(const AnalysisClaim& claim, const AnalysisClaim& reversal) {
  if (claim.payment == reversal.payment) return false;
  const std::string_view a = answeredOn(claim), b = answeredOn(reversal);
  if (!a.empty() && !b.empty() && a != b) return a < b;
  return mirrors(claim, reversal);
}

// The keys a claim is known by across payments: its payer claim control number
// (CLP07), and its claim number (CLP01) with the payer.
void writeIcnKey(std::string& out, const AnalysisClaim& claim) {
  out.assign("I\x1F");
  out += trimmedUpper(claim.remit->payerClaimControl());
  if (out.size() == 2) out.clear();
}

void writePcnKey(std::string& out, const AnalysisClaim& claim) {
  const std::string pcn = trimmedUpper(claim.pcn);
  out.clear();
  if (pcn.empty()) return;
  out.assign("P\x1F");
  out += claim.payerKey;
  out += '\x1F';
  out += pcn;
}

}  // namespace

void applyReversals(AnalysisRun& run) {
  auto& claims = run.claims;
  std::vector<std::uint32_t> reversals;
  for (std::uint32_t i = 0; i < claims.size(); ++i)
    if (claims[i].reversal()) reversals.push_back(i);
  if (reversals.empty()) return;

  // The claims filed under the keys of the reversals, in input order: a run
  // with few reversals files few claims.
  std::unordered_map<std::string, std::vector<std::uint32_t>, TextHash, std::equal_to<>> byKey;
  std::string icn, pcn;
  for (const std::uint32_t r : reversals) {
    writeIcnKey(icn, claims[r]);
    writePcnKey(pcn, claims[r]);
    if (!icn.empty()) byKey.try_emplace(icn);
    if (!pcn.empty()) byKey.try_emplace(pcn);
  }
  for (std::uint32_t i = 0; i < claims.size(); ++i) {
    const AnalysisClaim& c = claims[i];
    if (c.reversal() || c.predetermination()) continue;
    writeIcnKey(icn, c);
    if (!icn.empty())
      if (const auto it = byKey.find(icn); it != byKey.end()) it->second.push_back(i);
    writePcnKey(pcn, c);
    if (!pcn.empty())
      if (const auto it = byKey.find(pcn); it != byKey.end()) it->second.push_back(i);
  }
  static const std::vector<std::uint32_t> kNone;
  const auto listOf = [&](const std::string& key) -> const std::vector<std::uint32_t>& {
    if (key.empty()) return kNone;
    const auto it = byKey.find(key);
    return it == byKey.end() ? kNone : it->second;
  };

  // Earlier reversals first, so that a claim reversed, reprocessed and
  // reversed again has each reversal take back its own claim. Reversals
  // without a date come last.
  const auto dateKey = [&](std::uint32_t i) {
    const std::string_view date = answeredOn(claims[i]);
    return date.empty() ? std::string_view("~") : date;
  };
  std::stable_sort(reversals.begin(), reversals.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return dateKey(a) < dateKey(b); });

  TextArena& texts = run.result.texts;
  for (const std::uint32_t r : reversals) {
    const AnalysisClaim& reversal = claims[r];
    writeIcnKey(icn, reversal);
    writePcnKey(pcn, reversal);
    const std::vector<std::uint32_t>& byIcn = listOf(icn);
    const std::vector<std::uint32_t>& candidates = byIcn.empty() ? listOf(pcn) : byIcn;

    // The claim reversed: answered before the reversal and not reversed yet;
    // one whose amounts the reversal takes back exactly before any other, then
    // the latest.
    std::optional<std::uint32_t> original;
    const auto better = [&](std::uint32_t c) {
      if (!original) return true;
      const bool m = mirrors(claims[c], reversal), mo = mirrors(claims[*original], reversal);
      if (m != mo) return m;
      return answeredOn(claims[c]) >= answeredOn(claims[*original]);
    };
    for (const std::uint32_t c : candidates)
      if (!run.reversed(claims[c]) && answeredBefore(claims[c], reversal) && better(c)) original = c;
    if (!original) continue;

    // The claim as the payer processed it again: one of the reversal's own
    // payment, else the first one answered after it.
    std::optional<std::uint32_t> again;
    for (const std::vector<std::uint32_t>* list : {&byIcn, &listOf(pcn)})
      for (const std::uint32_t c : *list) {
        if (c == *original || run.reversed(claims[c])) continue;
        const AnalysisClaim& claim = claims[c];
        const bool same = claim.payment == reversal.payment;
        const std::string_view on = answeredOn(claim), reversedOn = answeredOn(reversal);
        if (!same && (on.empty() || reversedOn.empty() || on <= reversedOn)) continue;
        if (!again) {
          again = c;
          continue;
        }
        const AnalysisClaim& chosen = claims[*again];
        const bool chosenSame = chosen.payment == reversal.payment;
        if (same != chosenSame ? same : !same && on < answeredOn(chosen)) again = c;
      }

    const std::string_view reversedOn = answeredOn(reversal);
    std::string note = reversedOn.empty() ? "Reversed in a later payment" : "Reversed on " + std::string(reversedOn);
    if (again) note += " and reprocessed: paid " + centsToDecimal(claims[*again].remit->paid);
    note += ".";
    run.reversedClaims.emplace(claims[*original].id, texts.add(note));
  }
  if (run.reversedClaims.empty()) return;

  // What was found on a reversed claim stays to be seen, with nothing to recover.
  for (AnalysisLine& line : run.result.lines) {
    const auto it = run.reversedClaims.find(line.claim->id);
    if (it == run.reversedClaims.end()) continue;
    line.reason = line.reason.empty() ? it->second : texts.join({line.reason, " ", it->second});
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
