#include "classify.h"

#include <algorithm>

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

// The denial test on decoded parts of an adjustment.
bool isDenial(std::string_view group, std::string_view carc, Cents amount, const CarcEntry* entry) {
  if (group == "PR") return false;
  if (std::find(nonDenialCarcs.begin(), nonDenialCarcs.end(), carc) != nonDenialCarcs.end()) return false;
  if (entry) {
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
  return amount > 0;
}

// The weight one cited non-PR adjustment gives a denial-like item.
double citedWeight(std::string_view carc, const CarcEntry* entry) {
  if (carc == "29") return 0.3;
  if (!entry) return 0.5;
  switch (entry->category) {
    case CarcCategory::appeal: return 1;
    case CarcCategory::rebill: return 0.8;
    case CarcCategory::eligibility:
    case CarcCategory::cob: return 0.5;
    default: return 0;
  }
}

// The weight an item type has whatever it cites; none for the types that
// take it from their cited adjustments.
std::optional<double> typeWeight(RecoveryItemType type) {
  switch (type) {
    case RecoveryItemType::Underpayment: return 0.85;
    case RecoveryItemType::Co45Zero: return 0.7;
    case RecoveryItemType::Downcode: return 1;
    case RecoveryItemType::GhostAr: return 1;
    case RecoveryItemType::CobFollowup: return 0.5;
    case RecoveryItemType::Plb: return 0.6;
    default: return std::nullopt;
  }
}

// The highest weight over the cited non-PR adjustments; 0.5 when it is 0 or
// nothing is cited.
template <class Cited, class Weigh>
double highestWeight(const Cited& cited, Weigh weigh) {
  double best = 0;
  for (const auto* a : cited) best = std::max(best, weigh(*a));
  return best == 0 ? 0.5 : best;
}

}  // namespace

bool isDenialAdjustment(const CasAdjustment& a) {
  const std::string_view carc = a.carc();
  return isDenial(a.group(), carc, a.amount, lookupCarc(carc));
}

double appealabilityWeight(std::span<const CasAdjustment* const> cited, RecoveryItemType type) {
  if (const auto weight = typeWeight(type)) return *weight;
  return highestWeight(cited, [](const CasAdjustment& a) {
    return a.group() == "PR" ? 0.0 : citedWeight(a.carc(), lookupCarc(a.carc()));
  });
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
                                             std::span<const std::string_view> modifiers, Cents charge,
                                             std::string_view serviceDate) {
  if (auto price = run.pricer.expectedAllowed(payer, filingIndicator, procedure, modifiers, serviceDate))
    return ExpectedAmount{price->allowedCents,
                          price->source == PriceSource::Mpfs ? EvidenceTier::Mpfs : EvidenceTier::Contract,
                          std::string(price->label)};
  const auto& baselines = run.result.baselines;
  const auto& byKey = run.baselines.byKey;
  if (!byKey.empty()) {
    if (auto it = byKey.find(baselineKey(payer, procedure, modifiers)); it != byKey.end())
      return ExpectedAmount{baselines[it->second].baseline, EvidenceTier::Statistical, std::nullopt};
    if (auto it = byKey.find(baselineKey(payer, procedure, {})); it != byKey.end())
      return ExpectedAmount{baselines[it->second].baseline, EvidenceTier::Statistical, std::nullopt};
  }
  if (auto it = run.baselines.payerRatio.find(payer); it != run.baselines.payerRatio.end())
    return ExpectedAmount{static_cast<Cents>(jsRound(it->second * static_cast<double>(charge))),
                          EvidenceTier::Statistical, std::nullopt};
  return std::nullopt;
}

AdjustmentFacts adjustmentFacts(const CasAdjustment& a, std::string_view group, std::string_view carc,
                                const CarcEntry* entry) {
  AdjustmentFacts f;
  f.record = &a;
  f.group = group;
  f.carc = carc;
  f.amount = a.amount;
  f.entry = entry;
  f.pr = f.group == "PR";
  f.denial = isDenial(f.group, f.carc, f.amount, f.entry);
  return f;
}

namespace {

// Dollars with two decimals and no grouping, as the item sentences show amounts.
std::string dollars(Cents cents) { return centsToDecimal(cents); }

std::string codeOf(const AdjustmentFacts& a) {
  std::string code(a.group);
  code += '-';
  code += a.carc;
  return code;
}

std::string procedureWithModifiers(const AnalysisLine& line) {
  std::string text(line.procedure);
  for (const std::string_view m : line.modifiers) {
    text += '-';
    text += m;
  }
  return text;
}

using Cited = std::vector<const AdjustmentFacts*>;

struct LineItem {
  RecoveryItemType type;
  Cents rawRecoverable = 0;
  std::optional<Cents> expected;
  std::string reason;
  Cited cited;
  std::optional<std::string> ruleLabel = std::nullopt;
  EvidenceTier tier = EvidenceTier::EraCode;
};

void pushItem(AnalysisRun& run, const AnalysisLine& line, std::string_view filing, LineItem&& draft) {
  const Payment& payment = *line.payment;
  const DeadlineRule& rule = run.deadlineRule(line.payer, filing);
  std::string_view base = payment.paymentDate.text();
  if (base.empty()) base = payment.productionDate.text();
  if (base.empty()) base = run.today;

  RecoveryItem& item = run.result.items.emplace_back();
  item.id = std::string(itemTypeName(draft.type)) + ":" + line.id;
  item.type = draft.type;
  item.payer = line.payer;
  item.pcn = line.pcn;
  item.patientKey = line.patientKey;
  item.procedure = procedureWithModifiers(line);
  item.serviceDate = line.serviceDate;
  item.billed = line.charge;
  item.paid = line.paid;
  item.allowed = line.allowed;
  item.expected = draft.expected;
  item.deadline = run.deadlineFrom(base, rule.appealDays + rule.mailDays);
  item.daysLeft = daysBetween(run.today, item.deadline);
  item.expired = *item.daysLeft < 0;
  if (const auto weight = typeWeight(draft.type))
    item.appealability = *weight;
  else
    item.appealability =
        highestWeight(draft.cited, [](const AdjustmentFacts& a) { return a.pr ? 0.0 : citedWeight(a.carc, a.entry); });
  item.urgency = urgencyFactor(item.daysLeft);
  if (draft.type == RecoveryItemType::Downcode && !item.expired) item.urgency = std::max(item.urgency, 1.5);
  item.recoverable = item.expired ? 0 : std::max<Cents>(0, draft.rawRecoverable);
  item.score = static_cast<double>(item.recoverable) * item.appealability * item.urgency;
  const auto addCode = [&](std::string code) {
    if (std::find(item.codes.begin(), item.codes.end(), code) == item.codes.end()) item.codes.push_back(std::move(code));
  };
  for (const AdjustmentFacts* a : draft.cited) addCode(codeOf(*a));
  for (const std::string_view remark : line.remarks) addCode(std::string(remark));
  item.reason = std::move(draft.reason);
  item.claimId = std::string(line.claimId);
  item.lineId = line.id;
  item.paymentId = std::string(line.paymentId);
  if (line.submitted) item.submittedId = std::string(line.submitted->id);
  item.ruleLabel = draft.ruleLabel ? std::move(*draft.ruleLabel) : rule.label;
  item.evidenceTier = draft.tier;
}

// Rule label and tier of an item whose expected amount may come from a price.
void takeEvidence(LineItem& draft, const std::optional<ExpectedAmount>& expected) {
  if (!expected) return;
  draft.tier = expected->tier;
  draft.ruleLabel = expected->label;
}

// The allowance below an expected amount that still counts as paid in full: 3 %
// of it to the nearest cent (halves up), and at least 5.00.
Cents tolerance(Cents amount) {
  const Cents n = 3 * amount + 50;
  const Cents percent = n / 100 - (n % 100 < 0 ? 1 : 0);  // rounded down, also below 0
  return std::max<Cents>(500, percent);
}

void classify(AnalysisRun& run, std::size_t index) {
  AnalysisLine& line = run.result.lines[index];
  const std::string_view status = line.claimStatus;
  const std::string_view filing = run.lineFacts[index].filingIndicator;

  // One pass for the tests; the lists of cited adjustments are made only for items.
  const auto adjustments = run.adjustmentsOf(index);
  Cents co45Sum = 0, denialSum = 0;
  bool carc186 = false, anyCo45 = false;
  const AdjustmentFacts* firstDenial = nullptr;
  const AdjustmentFacts* firstNonPr = nullptr;
  for (const AdjustmentFacts& a : adjustments) {
    if (a.carc == "186") carc186 = true;
    if (a.pr) continue;
    if (!firstNonPr) firstNonPr = &a;
    if (a.carc == "45") {
      anyCo45 = true;
      co45Sum += a.amount;
    }
    if (a.denial) {
      if (!firstDenial) firstDenial = &a;
      denialSum += a.amount;
    }
  }
  const auto cite = [&](auto keep) {
    Cited cited;
    for (const AdjustmentFacts& a : adjustments)
      if (keep(a)) cited.push_back(&a);
    return cited;
  };
  const auto pr = [&] { return cite([](const AdjustmentFacts& a) { return a.pr; }); };
  const auto nonPr = [&] { return cite([](const AdjustmentFacts& a) { return !a.pr; }); };
  const auto co45 = [&] { return cite([](const AdjustmentFacts& a) { return !a.pr && a.carc == "45"; }); };
  const auto denials = [&] { return cite([](const AdjustmentFacts& a) { return a.denial; }); };
  std::string_view billed = line.originalProcedure;
  if (billed.empty()) billed = line.submittedProcedure;
  const bool isClaimLine = line.procedure == "(claim)";
  const auto modifiers = modifierSpan(line.modifiers);
  const auto expectedFor = [&](std::string_view procedure) {
    return lookupExpected(run, line.payer, filing, procedure, modifiers, line.charge, line.serviceDate);
  };
  const auto centsOf = [](const std::optional<ExpectedAmount>& e) {
    return e ? std::optional<Cents>(e->cents) : std::nullopt;
  };

  // 1. Reversal.
  if (status == "22") {
    line.cls = LineClass::Reversal;
    line.reason = "Claim reversal (CLP02=22); pair with the corrected claim to get the net amount.";
    return;
  }
  // 2. Forwarded to a secondary payer.
  if (status == "19" || status == "20" || status == "21") {
    line.cls = LineClass::Cob;
    const auto crossoverPayer = line.claim->crossoverPayer();
    const bool crossover = crossoverPayer && !crossoverPayer->empty();
    line.reason = std::string("Processed and forwarded to secondary payer") + (crossover ? " (crossover payer)" : "") +
                  "; confirm crossover receipt and secondary payment.";
    pushItem(run, line, filing,
             {RecoveryItemType::CobFollowup, 0, std::nullopt, line.reason, pr(), "COB secondary follow-up"});
    return;
  }
  // 3. Downcode.
  if ((!billed.empty() && !isClaimLine && billed != line.procedure) || carc186) {
    line.cls = LineClass::Downcode;
    if (!billed.empty()) {
      line.reason = "Billed " + std::string(billed) + ", paid as " + std::string(line.procedure);
      if (isLowerLevel(line.procedure, billed)) line.reason += " (lower level)";
      if (carc186) line.reason += "; CARC 186 level-of-care change";
      line.reason += ".";
    } else {
      line.reason = "CARC 186 level-of-care change adjustment.";
    }
    const auto expected = expectedFor(billed.empty() ? line.procedure : billed);
    LineItem draft{RecoveryItemType::Downcode, expected ? expected->cents - line.allowed : 0, centsOf(expected),
                  line.reason, nonPr()};
    takeEvidence(draft, expected);
    pushItem(run, line, filing, std::move(draft));
    return;
  }
  // 4. Whole line written off as CO-45.
  if (line.paid == 0 && line.charge > 0 && line.patientResp <= 0 && line.allowed <= 0 && anyCo45 &&
      co45Sum >= line.charge && !firstDenial) {
    line.cls = LineClass::Co45Zero;
    line.reason = "Entire line written off as CO-45 with $0 paid \u2014 fee-schedule load or contract error is likely.";
    const auto expected = expectedFor(line.procedure);
    LineItem draft{RecoveryItemType::Co45Zero, expected ? expected->cents : 0, centsOf(expected), line.reason, co45()};
    takeEvidence(draft, expected);
    pushItem(run, line, filing, std::move(draft));
    return;
  }
  // 5. Denial.
  if (status == "4" || (line.paid == 0 && line.charge > 0 && firstDenial)) {
    line.cls = LineClass::Denial;
    const AdjustmentFacts* leading = firstDenial ? firstDenial : firstNonPr;
    if (leading) {
      line.reason = "Denied " + codeOf(*leading);
      if (leading->entry) line.reason += ": " + std::string(leading->entry->title);
      line.reason += ".";
    } else {
      line.reason = "Claim denied (CLP02=4).";
    }
    const auto expected = expectedFor(line.procedure);
    const Cents basis = expected ? expected->cents : line.charge - line.patientResp;
    pushItem(run, line, filing,
             {RecoveryItemType::Denial, basis - line.paid, centsOf(expected), line.reason,
              firstDenial ? denials() : nonPr()});
    return;
  }
  // 6. Partial denial.
  if (firstDenial) {
    line.cls = LineClass::PartialDenial;
    Cited cited = denials();
    std::string codes;
    for (const AdjustmentFacts* a : cited) {
      if (!codes.empty()) codes += ", ";
      codes += codeOf(*a);
    }
    line.reason = "Partially denied: " + codes + " reduced payment by $" + dollars(denialSum) + ".";
    pushItem(run, line, filing,
             {RecoveryItemType::PartialDenial, denialSum, std::nullopt, line.reason, std::move(cited)});
    return;
  }
  // 7. Underpayment against a price or the payer's baseline, else paid.
  line.cls = LineClass::Paid;
  if (isClaimLine || line.allowed <= 0) return;
  if (run.pricer.mpfsEnabled() && !mpfsEligibility(line.serviceDate) && run.pricer.isMedicare(line.payer, filing))
    ++run.result.matchSummary.mpfsSkippedNon2026;
  if (const auto price = run.pricer.expectedAllowed(line.payer, filing, line.procedure, modifiers, line.serviceDate)) {
    if (line.allowed >= price->allowedCents - tolerance(price->allowedCents)) return;
    line.cls = LineClass::Underpayment;
    line.reason = "Allowed $" + dollars(line.allowed) + " vs. expected $" + dollars(price->allowedCents) + " for " +
                  std::string(line.procedure) + " (" + std::string(price->label) + ").";
    pushItem(run, line, filing,
             {RecoveryItemType::Underpayment, price->allowedCents - line.allowed, price->allowedCents, line.reason,
              co45(), std::string(price->label),
              price->source == PriceSource::Mpfs ? EvidenceTier::Mpfs : EvidenceTier::Contract});
    return;
  }
  const auto& byKey = run.baselines.byKey;
  if (byKey.empty()) return;
  writeBaselineKey(run.scratchKey, run.lineFacts[index].payerKey, line.procedure, modifiers);
  const auto it = byKey.find(run.scratchKey);
  if (it == byKey.end()) return;
  const Baseline& b = run.result.baselines[it->second];
  if (line.allowed >= b.baseline - tolerance(b.baseline)) return;
  line.cls = LineClass::Underpayment;
  const std::string n = std::to_string(b.n);
  line.reason = "Allowed $" + dollars(line.allowed) + " vs. this payer's usual $" + dollars(b.baseline) + " for " +
                std::string(line.procedure) + " (" + b.method + " of " + n + " lines).";
  pushItem(run, line, filing,
           {RecoveryItemType::Underpayment, b.baseline - line.allowed, b.baseline, line.reason, co45(),
            "Historical ERA baseline (" + b.method + ", n=" + n + ")", EvidenceTier::Statistical});
}

}  // namespace

void classifyLines(AnalysisRun& run) {
  for (std::size_t i = 0; i < run.result.lines.size(); ++i) classify(run, i);
}

}  // namespace qv
