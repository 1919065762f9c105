#include "classify.h"

#include <algorithm>
#include <unordered_set>

#include "../codes/carc.h"
#include "../ingest/js_compat.h"
#include "helpers.h"
#include "pipeline.h"

namespace qv {

const std::array<ValueLabel, kLineClassCount> lineClassLabels{{
    {"reversal", "Reversal"},
    {"cob", "Forwarded / COB"},
    {"downcode", "Suspected downcode"},
    {"co45_zero", "CO-45 zero-pay"},
    {"denial", "Denied"},
    {"partial_denial", "Partially denied"},
    {"underpayment", "Suspected underpayment"},
    {"paid", "Paid"},
}};

const std::array<ValueLabel, kItemTypeCount> itemTypeLabels{{
    {"denial", "Denial"},
    {"partial_denial", "Partial denial"},
    {"underpayment", "Suspected underpayment"},
    {"downcode", "Suspected downcode"},
    {"co45_zero", "CO-45 zero-pay"},
    {"ghost_ar", "No 835 seen (follow-up)"},
    {"front_end_reject", "Rejected before adjudication (277CA/999)"},
    {"plb", "PLB takeback"},
    {"cob_followup", "Secondary / COB"},
}};

const std::array<ValueLabel, kEvidenceTierCount> evidenceTierLabels{{
    {"contract", "Contract fee schedule"},
    {"mpfs", "Medicare MPFS CY 2026"},
    {"statistical", "Historical ERA baseline"},
    {"era_code", "ERA adjustment / code"},
}};

const std::vector<std::string_view> nonDenialCarcs{"45", "253", "59", "23", "24", "94", "131", "144", "225"};

const std::vector<std::vector<std::string_view>> emLadders{
    {"99202", "99203", "99204", "99205"},
    {"99211", "99212", "99213", "99214", "99215"},
    {"99221", "99222", "99223"},
    {"99231", "99232", "99233"},
    {"99281", "99282", "99283", "99284", "99285"},
    {"90832", "90834", "90837"},
};

namespace {

bool isPr(const CasAdjustment& a) { return a.group() == "PR"; }

std::string codeOf(const CasAdjustment& a) { return std::string(a.group()) + "-" + std::string(a.carc()); }

}  // namespace

bool isDenialAdjustment(const CasAdjustment& a) {
  if (isPr(a)) return false;
  const std::string_view carc = a.carc();
  if (std::find(nonDenialCarcs.begin(), nonDenialCarcs.end(), carc) != nonDenialCarcs.end()) return false;
  if (const CarcEntry* entry = lookupCarc(carc)) {
    switch (entry->category) {
      case CarcCategory::contractual:
      case CarcCategory::patient:
      case CarcCategory::info:
      case CarcCategory::cob:
        return false;
      default:
        break;
    }
  }
  return a.amount > 0;
}

double appealabilityWeight(const std::vector<const CasAdjustment*>& cited, RecoveryItemType type) {
  switch (type) {
    case RecoveryItemType::Underpayment: return 0.85;
    case RecoveryItemType::Co45Zero: return 0.7;
    case RecoveryItemType::Downcode: return 1;
    case RecoveryItemType::GhostAr: return 1;
    case RecoveryItemType::CobFollowup: return 0.5;
    case RecoveryItemType::Plb: return 0.6;
    default: break;
  }
  double best = 0;
  for (const CasAdjustment* a : cited) {
    if (isPr(*a)) continue;
    double weight = 0.5;
    if (a->carc() == "29") {
      weight = 0.3;
    } else if (const CarcEntry* entry = lookupCarc(a->carc())) {
      switch (entry->category) {
        case CarcCategory::appeal: weight = 1; break;
        case CarcCategory::rebill: weight = 0.8; break;
        case CarcCategory::eligibility:
        case CarcCategory::cob: weight = 0.5; break;
        default: weight = 0; break;
      }
    }
    best = std::max(best, weight);
  }
  return best == 0 ? 0.5 : best;
}

double urgencyFactor(std::optional<std::int64_t> daysLeft) noexcept {
  if (!daysLeft) return 1;
  if (*daysLeft < 0) return 0.1;
  if (*daysLeft <= 14) return 2;
  if (*daysLeft <= 30) return 1.5;
  return 1;
}

bool isLowerLevel(std::string_view paidCode, std::string_view billedCode) {
  for (const auto& ladder : emLadders) {
    const auto paid = std::find(ladder.begin(), ladder.end(), paidCode);
    const auto billed = std::find(ladder.begin(), ladder.end(), billedCode);
    if (paid != ladder.end() && billed != ladder.end()) return paid < billed;
  }
  return false;
}

std::optional<ExpectedAmount> lookupExpected(const AnalysisRun& run, std::string_view payer,
                                             std::string_view filingIndicator, std::string_view procedure,
                                             const std::vector<std::string>& modifiers, Cents charge,
                                             std::string_view serviceDate) {
  if (auto price = run.pricer.expectedAllowed(payer, filingIndicator, procedure, modifiers, serviceDate))
    return ExpectedAmount{price->allowedCents,
                          price->source == PriceSource::Mpfs ? EvidenceTier::Mpfs : EvidenceTier::Contract,
                          std::move(price->label)};
  const auto& baselines = run.result.baselines;
  const auto& byKey = run.baselines.byKey;
  if (auto it = byKey.find(baselineKey(payer, procedure, modifiers)); it != byKey.end())
    return ExpectedAmount{baselines[it->second].baseline, EvidenceTier::Statistical, std::nullopt};
  if (auto it = byKey.find(baselineKey(payer, procedure, {})); it != byKey.end())
    return ExpectedAmount{baselines[it->second].baseline, EvidenceTier::Statistical, std::nullopt};
  if (auto it = run.baselines.payerRatio.find(std::string(payer)); it != run.baselines.payerRatio.end())
    return ExpectedAmount{static_cast<Cents>(jsRound(it->second * static_cast<double>(charge))),
                          EvidenceTier::Statistical, std::nullopt};
  return std::nullopt;
}

namespace {

// Dollars with two decimals and no grouping, as the item sentences show amounts.
std::string dollars(Cents cents) { return centsToDecimal(cents); }

std::string procedureWithModifiers(const AnalysisLine& line) {
  std::string text = line.procedure;
  for (const auto& m : line.modifiers) text += "-" + m;
  return text;
}

struct LineItem {
  RecoveryItemType type;
  Cents rawRecoverable = 0;
  std::optional<Cents> expected;
  std::string reason;
  std::vector<const CasAdjustment*> cited;
  std::optional<std::string> ruleLabel = std::nullopt;
  EvidenceTier tier = EvidenceTier::EraCode;
};

void pushItem(AnalysisRun& run, const AnalysisLine& line, LineItem&& spec) {
  const Payment& payment = *line.payment;
  const DeadlineRule& rule = pickDeadlineRule(line.payer, line.claim->filingIndicator(), run.rules);
  std::string_view base = payment.paymentDate.text();
  if (base.empty()) base = payment.productionDate.text();
  if (base.empty()) base = run.today;

  RecoveryItem item;
  item.id = std::string(itemTypeName(spec.type)) + ":" + line.id;
  item.type = spec.type;
  item.payer = line.payer;
  item.pcn = line.pcn;
  item.patientKey = line.patientKey;
  item.procedure = procedureWithModifiers(line);
  item.serviceDate = line.serviceDate;
  item.billed = line.charge;
  item.paid = line.paid;
  item.allowed = line.allowed;
  item.expected = spec.expected;
  item.deadline = addDays(base, rule.appealDays + rule.mailDays);
  item.daysLeft = daysBetween(run.today, item.deadline);
  item.expired = *item.daysLeft < 0;
  item.appealability = appealabilityWeight(spec.cited, spec.type);
  item.urgency = urgencyFactor(item.daysLeft);
  if (spec.type == RecoveryItemType::Downcode && !item.expired) item.urgency = std::max(item.urgency, 1.5);
  item.recoverable = item.expired ? 0 : std::max<Cents>(0, spec.rawRecoverable);
  item.score = static_cast<double>(item.recoverable) * item.appealability * item.urgency;
  std::unordered_set<std::string> seen;
  const auto addCode = [&](std::string code) {
    if (seen.insert(code).second) item.codes.push_back(std::move(code));
  };
  for (const CasAdjustment* a : spec.cited) addCode(codeOf(*a));
  for (const auto& remark : line.remarks) addCode(remark);
  item.reason = std::move(spec.reason);
  item.claimId = line.claimId;
  item.lineId = line.id;
  item.paymentId = line.paymentId;
  if (line.submitted) item.submittedId = std::string(line.submitted->id);
  item.ruleLabel = spec.ruleLabel ? std::move(*spec.ruleLabel) : rule.label;
  item.evidenceTier = spec.tier;
  run.result.items.push_back(std::move(item));
}

// Rule label and tier of an item whose expected amount may come from a price.
void takeEvidence(LineItem& spec, const std::optional<ExpectedAmount>& expected) {
  if (!expected) return;
  spec.tier = expected->tier;
  spec.ruleLabel = expected->label;
}

// The allowance below an expected amount that still counts as paid in full: 3 %
// of it to the nearest cent (halves up), and at least 5.00.
Cents tolerance(Cents amount) {
  const Cents n = 3 * amount + 50;
  const Cents percent = n / 100 - (n % 100 < 0 ? 1 : 0);  // rounded down, also below 0
  return std::max<Cents>(500, percent);
}

void classify(AnalysisRun& run, AnalysisLine& line) {
  const RemitClaim& claim = *line.claim;
  const std::string_view status = line.claimStatus;
  const std::string_view filing = claim.filingIndicator();

  std::vector<const CasAdjustment*> nonPr, co45, denials, pr;
  Cents co45Sum = 0, denialSum = 0;
  bool carc186 = false;
  for (const CasAdjustment* a : line.adjustments) {
    const std::string_view carc = a->carc();
    if (carc == "186") carc186 = true;
    if (isPr(*a)) {
      pr.push_back(a);
      continue;
    }
    nonPr.push_back(a);
    if (carc == "45") {
      co45.push_back(a);
      co45Sum += a->amount;
    }
    if (isDenialAdjustment(*a)) {
      denials.push_back(a);
      denialSum += a->amount;
    }
  }
  std::string_view billed = line.originalProcedure;
  if (billed.empty()) billed = line.submittedProcedure;
  const bool isClaimLine = line.procedure == "(claim)";

  // 1. Reversal.
  if (status == "22") {
    line.cls = LineClass::Reversal;
    line.reason = "Claim reversal (CLP02=22); pair with the corrected claim to get the net amount.";
    return;
  }
  // 2. Forwarded to a secondary payer.
  if (status == "19" || status == "20" || status == "21") {
    line.cls = LineClass::Cob;
    const auto crossoverPayer = claim.crossoverPayer();
    const bool crossover = crossoverPayer && !crossoverPayer->empty();
    line.reason = std::string("Processed and forwarded to secondary payer") + (crossover ? " (crossover payer)" : "") +
                  "; confirm crossover receipt and secondary payment.";
    pushItem(run, line, {RecoveryItemType::CobFollowup, 0, std::nullopt, line.reason, pr, "COB secondary follow-up"});
    return;
  }
  // 3. Downcode.
  if ((!billed.empty() && !isClaimLine && billed != line.procedure) || carc186) {
    line.cls = LineClass::Downcode;
    if (!billed.empty()) {
      line.reason = "Billed " + std::string(billed) + ", paid as " + line.procedure;
      if (isLowerLevel(line.procedure, billed)) line.reason += " (lower level)";
      if (carc186) line.reason += "; CARC 186 level-of-care change";
      line.reason += ".";
    } else {
      line.reason = "CARC 186 level-of-care change adjustment.";
    }
    const auto expected = lookupExpected(run, line.payer, filing, billed.empty() ? std::string_view(line.procedure) : billed,
                                         line.modifiers, line.charge, line.serviceDate);
    LineItem spec{RecoveryItemType::Downcode, expected ? expected->cents - line.allowed : 0,
                  expected ? std::optional<Cents>(expected->cents) : std::nullopt, line.reason, nonPr};
    takeEvidence(spec, expected);
    pushItem(run, line, std::move(spec));
    return;
  }
  // 4. Whole line written off as CO-45.
  if (line.paid == 0 && line.charge > 0 && line.patientResp <= 0 && line.allowed <= 0 && !co45.empty() &&
      co45Sum >= line.charge && denials.empty()) {
    line.cls = LineClass::Co45Zero;
    line.reason = "Entire line written off as CO-45 with $0 paid \u2014 fee-schedule load or contract error is likely.";
    const auto expected =
        lookupExpected(run, line.payer, filing, line.procedure, line.modifiers, line.charge, line.serviceDate);
    LineItem spec{RecoveryItemType::Co45Zero, expected ? expected->cents : 0,
                  expected ? std::optional<Cents>(expected->cents) : std::nullopt, line.reason, co45};
    takeEvidence(spec, expected);
    pushItem(run, line, std::move(spec));
    return;
  }
  // 5. Denial.
  if (status == "4" || (line.paid == 0 && line.charge > 0 && !denials.empty())) {
    line.cls = LineClass::Denial;
    const CasAdjustment* leading = !denials.empty() ? denials.front() : !nonPr.empty() ? nonPr.front() : nullptr;
    if (leading) {
      line.reason = "Denied " + codeOf(*leading);
      if (const CarcEntry* entry = lookupCarc(leading->carc())) line.reason += ": " + std::string(entry->title);
      line.reason += ".";
    } else {
      line.reason = "Claim denied (CLP02=4).";
    }
    const auto expected =
        lookupExpected(run, line.payer, filing, line.procedure, line.modifiers, line.charge, line.serviceDate);
    const Cents basis = expected ? expected->cents : line.charge - line.patientResp;
    pushItem(run, line,
             {RecoveryItemType::Denial, basis - line.paid,
              expected ? std::optional<Cents>(expected->cents) : std::nullopt, line.reason,
              denials.empty() ? nonPr : denials});
    return;
  }
  // 6. Partial denial.
  if (!denials.empty()) {
    line.cls = LineClass::PartialDenial;
    std::string codes;
    for (const CasAdjustment* a : denials) {
      if (!codes.empty()) codes += ", ";
      codes += codeOf(*a);
    }
    line.reason = "Partially denied: " + codes + " reduced payment by $" + dollars(denialSum) + ".";
    pushItem(run, line, {RecoveryItemType::PartialDenial, denialSum, std::nullopt, line.reason, denials});
    return;
  }
  // 7. Underpayment against a price or the payer's baseline, else paid.
  line.cls = LineClass::Paid;
  if (isClaimLine || line.allowed <= 0) return;
  if (run.pricer.mpfsEnabled() && isMedicarePayer(line.payer, filing) && !mpfsEligibility(line.serviceDate))
    ++run.result.matchSummary.mpfsSkippedNon2026;
  if (const auto price =
          run.pricer.expectedAllowed(line.payer, filing, line.procedure, line.modifiers, line.serviceDate)) {
    if (line.allowed >= price->allowedCents - tolerance(price->allowedCents)) return;
    line.cls = LineClass::Underpayment;
    line.reason = "Allowed $" + dollars(line.allowed) + " vs. expected $" + dollars(price->allowedCents) + " for " +
                  line.procedure + " (" + price->label + ").";
    pushItem(run, line,
             {RecoveryItemType::Underpayment, price->allowedCents - line.allowed, price->allowedCents, line.reason,
              co45, price->label,
              price->source == PriceSource::Mpfs ? EvidenceTier::Mpfs : EvidenceTier::Contract});
    return;
  }
  const auto& byKey = run.baselines.byKey;
  const auto it = byKey.find(baselineKey(line.payer, line.procedure, line.modifiers));
  if (it == byKey.end()) return;
  const Baseline& b = run.result.baselines[it->second];
  if (line.allowed >= b.baseline - tolerance(b.baseline)) return;
  line.cls = LineClass::Underpayment;
  const std::string n = std::to_string(b.n);
  line.reason = "Allowed $" + dollars(line.allowed) + " vs. this payer's usual $" + dollars(b.baseline) + " for " +
                line.procedure + " (" + b.method + " of " + n + " lines).";
  pushItem(run, line,
           {RecoveryItemType::Underpayment, b.baseline - line.allowed, b.baseline, line.reason, co45,
            "Historical ERA baseline (" + b.method + ", n=" + n + ")", EvidenceTier::Statistical});
}

}  // namespace

void classifyLines(AnalysisRun& run) {
  for (AnalysisLine& line : run.result.lines) classify(run, line);
}

}  // namespace qv
