// Provider-level takebacks: PLB adjustments that took money back from the
// provider become recovery items, disputable in full when they reach back past
// the lookback window or name no claim.
#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "../ingest/js_compat.h"
#include "classify.h"
#include "helpers.h"
#include "pipeline.h"

namespace qv {

namespace {

// PLB reasons whose positive amounts are takebacks.
constexpr std::array<std::string_view, 8> kPlbTakebackReasons = {"WO", "FB", "L6", "72", "J1", "CS", "50", "WU"};

// Exact, case-sensitive match against the eight listed reason codes.
bool isTakebackReason(std::string_view reason) noexcept {
  for (std::string_view r : kPlbTakebackReasons)
    if (r == reason) return true;
  return false;
}

// A zero or negative adjustment under a listed reason is not a takeback.
bool isTakeback(const PlbAdjustment& adjustment) noexcept {
  return adjustment.amount > 0 && isTakebackReason(adjustment.reason);
}

}  // namespace

// Trims, then upper-cases, so " ab12 " and "AB12" share a key.
std::string takebackReferenceKey(std::string_view reference) { return jsToUpper(jsTrim(reference)); }

// Adds each distinct takeback reference as a key with an empty value. try_emplace leaves an
// existing entry unchanged, and a reference that is blank after trimming is skipped.
void collectTakebackReferences(AnalysisRun& run) {
  for (const Payment* payment : run.payments)
    for (const Plb& plb : payment->plbs)
      for (const PlbAdjustment& adjustment : plb.adjustments)
        if (isTakeback(adjustment) && !adjustment.reference.empty())
          if (std::string key = takebackReferenceKey(adjustment.reference); !key.empty())
            run.takebackClaimDates.try_emplace(std::move(key));
}

// The takeback part equals the number of items addProviderLevelItems pushes, which is one per
// takeback adjustment.
std::size_t laterItemsBound(const AnalysisRun& run) {
  std::size_t count = static_cast<std::size_t>(std::count(run.submittedUsed.begin(), run.submittedUsed.end(), 0));
  for (const Payment* payment : run.payments)
    for (const Plb& plb : payment->plbs)
      count += static_cast<std::size_t>(std::count_if(plb.adjustments.begin(), plb.adjustments.end(), isTakeback));
  return count;
}

// A reference whose entry in takebackClaimDates holds no date falls through to the fiscal period
// date.
void addProviderLevelItems(AnalysisRun& run) {
  const int lookback = run.options.lookbackDays;
  const auto& claimDates = run.takebackClaimDates;
  TextArena& texts = run.result.texts;
  for (const Payment* payment : run.payments) {
    // The rule is picked by payer name alone, so every takeback of one payment shares one rule and
    // one deadline.
    const DeadlineRule& rule = pickDeadlineRule(payment->payer.name, "", run.rules);
    const std::string base = payment->paymentDate.empty() ? run.today : std::string(payment->paymentDate.text());
    std::string_view deadline;  // made with the payment's first item
    std::int64_t daysLeft = 0;

    for (const Plb& plb : payment->plbs) {
      for (std::size_t n = 0; n < plb.adjustments.size(); ++n) {
        const PlbAdjustment& adjustment = plb.adjustments[n];
        if (!isTakeback(adjustment)) continue;
        // Made on the first takeback only, so a payment without one adds no text to the arena.
        // Example: 90 appeal days and 5 mail days put the deadline 95 days after base. With base
        // 100 days ago, daysLeft is -5 and the item is expired.
        if (deadline.empty()) {
          deadline = texts.add(addDays(base, rule.appealDays + rule.mailDays));
          daysLeft = daysBetween(run.today, deadline);
        }

        // The date of the claim taken back: the remittance claim the reference
        // names, else the fiscal period date when that lies beyond the lookback.
        std::string_view claimDate;
        if (!adjustment.reference.empty())
          if (const auto hit = claimDates.find(takebackReferenceKey(adjustment.reference)); hit != claimDates.end() && hit->second)
            claimDate = *hit->second;
        // The fallback date is used only when it already lies beyond the lookback, so a fiscal
        // date inside the window leaves claimDate empty.
        if (claimDate.empty() && !plb.fiscalPeriodDate.empty() &&
            daysBetween(plb.fiscalPeriodDate.text(), base) > lookback)
          claimDate = plb.fiscalPeriodDate.text();
        // With a lookback of 365, a claim 400 days before base is beyond it; one exactly 365 days
        // before is not.
        const bool beyondLookback = !claimDate.empty() && daysBetween(claimDate, base) > lookback;

        RecoveryItem item;
        // n counts every adjustment in the segment, not only takebacks, so the id points at the
        // adjustment's own position.
        item.id = texts.add("plb:" + payment->id + ":" + std::to_string(plb.segmentIndex) + ":" + std::to_string(n));
        item.type = RecoveryItemType::Plb;
        item.payer = payment->payer.name;
        item.pcn = adjustment.reference;
        item.procedure = texts.join({"PLB ", adjustment.reason});
        item.serviceDate = payment->paymentDate.text();
        item.billed = 0;
        item.paid = -adjustment.amount;
        item.deadline = deadline;
        item.daysLeft = daysLeft;
        item.expired = daysLeft < 0;
        item.urgency = urgencyFactor(daysLeft);
        // The amount stays recoverable after the deadline: a takeback beyond the
        // lookback window can be disputed whenever it is found.
        item.recoverable = adjustment.reference.empty() || beyondLookback ? adjustment.amount : 0;
        item.appealability = beyondLookback ? 0.85 : 0.6;
        // Example: 12000 cents beyond the lookback scores 12000 × 0.85 = 10200, times the urgency
        // factor.
        item.score = static_cast<double>(item.recoverable) * item.appealability * item.urgency;
        const std::string_view code = texts.join({"PLB-", adjustment.reason});
        // addList copies only the view; the joined text already lives in the arena.
        item.codes = texts.addList(std::span(&code, 1));
        const std::string amount = centsToDecimal(adjustment.amount);
        if (beyondLookback) {
          item.reason = texts.add("PLB " + adjustment.reason + " takeback of $" + amount + " (ref " +
                                  (adjustment.reference.empty() ? std::string("none") : adjustment.reference) +
                                  ") exceeds " + std::to_string(lookback) +
                                  "-day lookback window \u2014 dispute recovery.");
          item.ruleLabel = run.sharedText("Lookback >" + std::to_string(lookback) + "d");
        } else {
          item.reason = texts.add("PLB " + adjustment.reason + " offset of $" + amount +
                                  (adjustment.reference.empty() ? std::string(" with no claim reference")
                                                                : " (ref " + adjustment.reference + ")") +
                                  " reduced this deposit.");
          item.ruleLabel = run.sharedText(rule.label);
        }
        item.paymentId = payment->id;
        item.evidenceTier = EvidenceTier::EraCode;
        run.result.items.push_back(item);
      }
    }
  }
}

}  // namespace qv
