// Provider-level takebacks: PLB adjustments that took money back from the
// provider become recovery items, disputable in full when they reach back past
// the lookback window or name no claim.
#include <array>

#include "../ingest/js_compat.h"
#include "classify.h"
#include "helpers.h"
#include "pipeline.h"

namespace qv {

namespace {

// PLB reasons whose positive amounts are takebacks.
constexpr std::array<std::string_view, 8> kPlbTakebackReasons = {"WO", "FB", "L6", "72", "J1", "CS", "50", "WU"};

bool isTakebackReason(std::string_view reason) noexcept {
  for (std::string_view r : kPlbTakebackReasons)
    if (r == reason) return true;
  return false;
}

}  // namespace

void addProviderLevelItems(AnalysisRun& run) {
  const int lookback = run.options.lookbackDays;
  for (const Payment* payment : run.payments) {
    const DeadlineRule& rule = pickDeadlineRule(payment->payer.name, "", run.rules);
    const std::string base = payment->paymentDate.empty() ? run.today : std::string(payment->paymentDate.text());
    const std::string deadline = addDays(base, rule.appealDays + rule.mailDays);
    const std::int64_t daysLeft = daysBetween(run.today, deadline);

    for (const Plb& plb : payment->plbs) {
      for (std::size_t n = 0; n < plb.adjustments.size(); ++n) {
        const PlbAdjustment& adjustment = plb.adjustments[n];
        if (adjustment.amount <= 0 || !isTakebackReason(adjustment.reason)) continue;

        // The date of the claim taken back: the remittance claim the reference
        // names, else the fiscal period date when that lies beyond the lookback.
        std::string claimDate;
        if (!adjustment.reference.empty()) {
          const auto hit = run.byPayerClaimControl.find(jsToUpper(jsTrim(adjustment.reference)));
          if (hit != run.byPayerClaimControl.end()) claimDate = hit->second->statementFrom.text();
        }
        if (claimDate.empty() && !plb.fiscalPeriodDate.empty() &&
            daysBetween(plb.fiscalPeriodDate.text(), base) > lookback)
          claimDate = plb.fiscalPeriodDate.text();
        const bool beyondLookback = !claimDate.empty() && daysBetween(claimDate, base) > lookback;

        RecoveryItem item;
        item.id = "plb:" + payment->id + ":" + std::to_string(plb.segmentIndex) + ":" + std::to_string(n);
        item.type = RecoveryItemType::Plb;
        item.payer = payment->payer.name;
        item.pcn = adjustment.reference;
        item.procedure = "PLB " + adjustment.reason;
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
        item.score = static_cast<double>(item.recoverable) * item.appealability * item.urgency;
        item.codes = {"PLB-" + adjustment.reason};
        const std::string amount = centsToDecimal(adjustment.amount);
        if (beyondLookback) {
          item.reason = "PLB " + adjustment.reason + " takeback of $" + amount + " (ref " +
                        (adjustment.reference.empty() ? std::string("none") : adjustment.reference) + ") exceeds " +
                        std::to_string(lookback) + "-day lookback window \u2014 dispute recovery.";
          item.ruleLabel = "Lookback >" + std::to_string(lookback) + "d";
        } else {
          item.reason = "PLB " + adjustment.reason + " offset of $" + amount +
                        (adjustment.reference.empty() ? std::string(" with no claim reference")
                                                      : " (ref " + adjustment.reference + ")") +
                        " reduced this deposit.";
          item.ruleLabel = rule.label;
        }
        item.paymentId = payment->id;
        item.evidenceTier = EvidenceTier::EraCode;
        run.result.items.push_back(std::move(item));
      }
    }
  }
}

}  // namespace qv
