#include "classify.h"

#include <algorithm>
#include <cmath>
#include <memory>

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
    {"predetermination", "Predetermination"},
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

bool isDenialCode(std::string_view group, std::string_view carc, const CarcEntry* entry) {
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
  return true;
}

bool isDenialAdjustment(const CasAdjustment& a) {
  const std::string_view carc = a.carc();
  return isDenialCode(a.group(), carc, lookupCarc(carc)) && a.amount > 0;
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

std::optional<double> unitsOf(std::string_view text) {
  // A whole number of a few digits, by far the most common, read at once.
  if (!text.empty() && text.size() <= 9 &&
      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    std::int64_t n = 0;
    for (const char c : text) n = n * 10 + (c - '0');
    if (n == 0) return std::nullopt;
    return static_cast<double>(n);
  }
  const double units = jsToNumber(text);
  if (!(units > 0) || !std::isfinite(units)) return std::nullopt;
  return units;
}

std::uint32_t lineUnitsMilli(std::string_view unitsPaid, std::string_view unitsBilled) {
  if (unitsPaid.empty() || unitsPaid == "1") return 1000;
  std::optional<double> units = unitsOf(unitsPaid);
  if (!units) units = unitsOf(unitsBilled);
  if (!units || *units == 1) return 1000;
  // At least a thousandth, and at most what the field holds.
  return static_cast<std::uint32_t>(std::clamp(std::round(*units * 1000), 1.0, 4.0e9));
}

Cents forUnits(Cents perUnit, double units) {
  return units == 1 ? perUnit : roundToCents(static_cast<double>(perUnit) * units);
}

Cents perUnit(Cents amount, double units) {
  return units == 1 ? amount : roundToCents(static_cast<double>(amount) / units);
}

std::optional<ExpectedAmount> lookupExpected(const AnalysisRun& run, std::string_view payer,
                                             std::string_view filingIndicator, std::string_view procedure,
                                             std::span<const std::string_view> modifiers, Cents charge,
                                             std::string_view serviceDate, double units) {
  if (auto price = run.pricer.expectedAllowed(payer, filingIndicator, procedure, modifiers, serviceDate))
    return ExpectedAmount{forUnits(price->allowedCents, units),
                          price->source == PriceSource::Mpfs ? EvidenceTier::Mpfs : EvidenceTier::Contract,
                          price->label};
  const auto& baselines = run.result.baselines;
  const auto& byKey = run.baselines.byKey;
  if (!byKey.empty()) {
    if (auto it = byKey.find(baselineKey(payer, procedure, modifiers)); it != byKey.end())
      return ExpectedAmount{forUnits(baselines[it->second].baseline, units), EvidenceTier::Statistical, std::nullopt};
    if (auto it = byKey.find(baselineKey(payer, procedure, {})); it != byKey.end())
      return ExpectedAmount{forUnits(baselines[it->second].baseline, units), EvidenceTier::Statistical, std::nullopt};
  }
  if (auto it = run.baselines.payerRatio.find(payer); it != run.baselines.payerRatio.end())
    return ExpectedAmount{roundToCents(it->second * static_cast<double>(charge)),
                          EvidenceTier::Statistical, std::nullopt};
  return std::nullopt;
}

namespace {

// Dollars with two decimals and no grouping, as the item sentences show amounts.
std::string dollars(Cents cents) { return centsToDecimal(cents); }

// The procedure with each modifier after a "-": the procedure's own text when
// there are none. Items of one procedure and modifiers share the text.
std::string_view procedureWithModifiers(AnalysisRun& run, const AnalysisLine& line) {
  if (line.modifiers().empty()) return line.procedure();
  std::string& scratch = run.scratchText;
  scratch.assign(line.procedure());
  for (const std::string_view m : line.modifiers()) {
    scratch += '-';
    scratch += m;
  }
  return run.sharedText(scratch);
}

// Which of a line's adjustments an item cites.
enum class Cite : std::uint8_t { Pr, NonPr, Co45, Denials };

bool cites(Cite cite, const AdjustmentFacts& a) {
  switch (cite) {
    case Cite::Pr: return a.pr();
    case Cite::NonPr: return !a.pr();
    case Cite::Co45: return !a.pr() && a.carc() == "45";
    case Cite::Denials: return a.denial();
  }
  return false;
}

// The item a line gives, decided by its classification and made once every
// line is classified (when the number of items is known). The run holds one per
// item until then, so it keeps only what the line cannot tell again: the item's
// type follows from the line's class, and its raw recoverable amount from the
// line, its adjustments and the expected amount (16 bytes in WebAssembly).
struct LineItem {
  OptionalNumber<Cents> expected;
  const std::string_view* ruleLabel = nullptr;  // a shared text; none: the deadline rule's
  Cite cite = Cite::NonPr;
  EvidenceTier tier = EvidenceTier::EraCode;
};

// The type of the item a line of the class gives; none for the classes that give none.
std::optional<RecoveryItemType> itemTypeOf(LineClass cls) {
  switch (cls) {
    case LineClass::Cob: return RecoveryItemType::CobFollowup;
    case LineClass::Downcode: return RecoveryItemType::Downcode;
    case LineClass::Co45Zero: return RecoveryItemType::Co45Zero;
    case LineClass::Denial: return RecoveryItemType::Denial;
    case LineClass::PartialDenial: return RecoveryItemType::PartialDenial;
    case LineClass::Underpayment: return RecoveryItemType::Underpayment;
    case LineClass::Reversal:
    case LineClass::Paid:
    case LineClass::Predetermination: return std::nullopt;
  }
  return std::nullopt;
}

// What an item of the type would recover before the deadline and the floor at 0.
Cents rawRecoverable(RecoveryItemType type, const AnalysisLine& line, const LineAdjustmentFacts& adjustments,
                     OptionalNumber<Cents> expected) {
  Cents sum = 0;
  switch (type) {
    case RecoveryItemType::Downcode: return expected ? *expected - line.allowed : 0;
    case RecoveryItemType::Co45Zero: return expected.value_or(0);
    case RecoveryItemType::Underpayment: return *expected - line.allowed;
    case RecoveryItemType::Denial:
      // The expected amount, else the charge less the patient's part, less what was paid.
      if (expected) return *expected - line.paid();
      for (const AdjustmentFacts a : adjustments)
        if (a.pr()) sum += a.amount();
      return line.charge() - sum - line.paid();
    case RecoveryItemType::PartialDenial:
      for (const AdjustmentFacts a : adjustments)
        if (a.denial()) sum += a.amount();
      return sum;
    default: return 0;
  }
}

void pushItem(AnalysisRun& run, std::size_t index, RecoveryItemType type, const LineItem& draft) {
  const AnalysisLine& line = run.result.lines[index];
  const AnalysisClaim& claim = *line.claim;
  const Payment& payment = *claim.payment;
  TextArena& texts = run.result.texts;
  const DeadlineRule& rule = run.deadlineRule(claim.payer, claim.filingIndicator);
  std::string_view base = payment.paymentDate.text();
  if (base.empty()) base = payment.productionDate.text();
  if (base.empty()) base = run.today;

  RecoveryItem& item = run.result.items.emplace_back();
  // "{type}:{lineId}": the line id is the end of the item's id.
  const std::string_view typeName = itemTypeName(type);
  item.id = texts.join({typeName, ":", line.id()});
  item.type = type;
  item.payer = claim.payer;
  item.pcn = claim.pcn;
  item.patientKey = claim.patientKey;
  item.procedure = procedureWithModifiers(run, line);
  item.serviceDate = line.serviceDate();
  item.billed = line.charge();
  item.paid = line.paid();
  item.allowed = line.allowed;
  item.expected = draft.expected;
  item.deadline = run.deadlineFrom(base, rule.appealDays + rule.mailDays);
  item.daysLeft = daysBetween(run.today, item.deadline);
  item.expired = *item.daysLeft < 0;
  const auto adjustments = run.adjustmentsOf(index);
  if (const auto weight = typeWeight(type)) {
    item.appealability = *weight;
  } else {
    double best = 0;
    for (const AdjustmentFacts a : adjustments)
      if (cites(draft.cite, a) && !a.pr()) best = std::max(best, citedWeight(a.carc(), a.entry()));
    item.appealability = best == 0 ? 0.5 : best;
  }
  item.urgency = urgencyFactor(item.daysLeft);
  if (type == RecoveryItemType::Downcode && !item.expired) item.urgency = std::max(item.urgency, 1.5);
  item.recoverable = item.expired ? 0 : std::max<Cents>(0, rawRecoverable(type, line, adjustments, draft.expected));
  item.score = static_cast<double>(item.recoverable) * item.appealability * item.urgency;
  std::vector<std::string_view>& codes = run.scratchTexts;
  codes.clear();
  const auto addCode = [&](std::string_view code) {
    if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
  };
  for (const AdjustmentFacts a : adjustments)
    if (cites(draft.cite, a)) addCode(a.code->code);
  for (const std::string_view remark : line.remarks()) addCode(remark);
  item.codes = run.sharedList(codes);
  item.reason = line.reason;
  item.claimId = claim.id;
  item.paymentId = payment.id;
  if (claim.submitted) item.submittedId = claim.submitted->id;
  item.ruleLabel = draft.ruleLabel ? *draft.ruleLabel : run.sharedText(rule.label);
  item.evidenceTier = draft.tier;
}

// Rule label and tier of an item whose expected amount may come from a price.
void takeEvidence(AnalysisRun& run, LineItem& draft, const std::optional<ExpectedAmount>& expected) {
  if (!expected) return;
  draft.tier = expected->tier;
  if (expected->label) draft.ruleLabel = run.sharedTextEntry(*expected->label);
}

// The allowance below an expected amount that still counts as paid in full: 3 %
// of it to the nearest cent (halves up), and at least 5.00.
Cents tolerance(Cents amount) {
  const Cents n = 3 * amount + 50;
  const Cents percent = n / 100 - (n % 100 < 0 ? 1 : 0);  // rounded down, also below 0
  return std::max<Cents>(500, percent);
}

// The line items in the making, in blocks of 1 MiB: no copy and no spare room
// of twice their size while the items are made beside them, and few, large
// holes once they are freed (small blocks would leave holes among the texts
// that only small pieces can fill again).
class LineItems {
 public:
  void push_back(const LineItem& item) {
    if (blocks_.empty() || last_ == kPerBlock) {
      blocks_.emplace_back(static_cast<LineItem*>(::operator new(kPerBlock * sizeof(LineItem))));
      last_ = 0;
    }
    new (&blocks_.back()[last_++]) LineItem(item);
  }
  std::size_t size() const noexcept { return blocks_.empty() ? 0 : (blocks_.size() - 1) * kPerBlock + last_; }
  template <class F>
  void forEach(F f) const {
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
      const std::size_t n = b + 1 == blocks_.size() ? last_ : kPerBlock;
      for (std::size_t i = 0; i < n; ++i) f(blocks_[b][i]);
    }
  }

 private:
  static constexpr std::size_t kPerBlock = (1u << 20) / sizeof(LineItem);
  struct Release {
    void operator()(LineItem* p) const noexcept { ::operator delete(p); }
  };
  std::vector<std::unique_ptr<LineItem[], Release>> blocks_;
  std::size_t last_ = 0;
};

void classify(AnalysisRun& run, std::size_t index, LineItems& drafts) {
  AnalysisLine& line = run.result.lines[index];
  const AnalysisClaim& claim = *line.claim;
  const std::string_view status = claim.status;
  const std::string_view filing = claim.filingIndicator;
  TextArena& texts = run.result.texts;
  std::string& reason = run.scratchText;

  // One pass for the tests; the cited adjustments are read again only for items.
  const auto adjustments = run.adjustmentsOf(index);
  Cents co45Sum = 0, denialSum = 0, patientResp = 0;
  bool carc186 = false, anyCo45 = false;
  std::optional<AdjustmentFacts> firstDenial, firstNonPr;
  for (const AdjustmentFacts a : adjustments) {
    if (a.carc() == "186") carc186 = true;
    if (a.pr()) {
      patientResp += a.amount();
      continue;
    }
    if (!firstNonPr) firstNonPr = a;
    if (a.carc() == "45") {
      anyCo45 = true;
      co45Sum += a.amount();
    }
    if (a.denial()) {
      if (!firstDenial) firstDenial = a;
      denialSum += a.amount();
    }
  }
  const std::string_view billed = line.billedCode();
  const bool isClaimLine = line.procedure() == "(claim)";
  const double units = line.units();
  const auto expectedFor = [&](std::string_view procedure) {
    return lookupExpected(run, claim.payer, filing, procedure, line.modifiers(), line.charge(), line.serviceDate(),
                          units);
  };
  const auto centsOf = [](const std::optional<ExpectedAmount>& e) {
    return e ? std::optional<Cents>(e->cents) : std::nullopt;
  };
  const auto addItem = [&](const LineItem& draft) { drafts.push_back(draft); };

  // 1. Reversal.
  if (status == "22") {
    line.cls = LineClass::Reversal;
    line.reason = "Claim reversal (CLP02=22); pair with the corrected claim to get the net amount.";
    return;
  }
  // A predetermination (CLP02 25) prices work not yet done: nothing was paid
  // or owed, so it is no finding.
  if (claim.predetermination()) {
    line.cls = LineClass::Predetermination;
    line.reason = "Predetermination (CLP02=25): priced only, no payment; it counts in no total.";
    return;
  }
  // 2. Forwarded to a secondary payer.
  if (status == "19" || status == "20" || status == "21") {
    line.cls = LineClass::Cob;
    const auto crossoverPayer = claim.remit->crossoverPayer();
    const bool crossover = crossoverPayer && !crossoverPayer->empty();
    line.reason = crossover ? "Processed and forwarded to secondary payer (crossover payer); confirm crossover receipt "
                              "and secondary payment."
                            : "Processed and forwarded to secondary payer; confirm crossover receipt and secondary "
                              "payment.";
    addItem({std::nullopt, run.sharedTextEntry("COB secondary follow-up"), Cite::Pr});
    return;
  }
  // 3. Downcode.
  if ((!billed.empty() && !isClaimLine && billed != line.procedure()) || carc186) {
    line.cls = LineClass::Downcode;
    if (!billed.empty()) {
      reason.assign("Billed ");
      reason += billed;
      reason += ", paid as ";
      reason += line.procedure();
      if (isLowerLevel(line.procedure(), billed)) reason += " (lower level)";
      if (carc186) reason += "; CARC 186 level-of-care change";
      reason += ".";
      line.reason = run.sharedText(reason);
    } else {
      line.reason = "CARC 186 level-of-care change adjustment.";
    }
    const auto expected = expectedFor(billed.empty() ? line.procedure() : billed);
    LineItem draft{centsOf(expected), nullptr, Cite::NonPr};
    takeEvidence(run, draft, expected);
    addItem(draft);
    return;
  }
  // 4. Whole line written off as CO-45.
  if (line.paid() == 0 && line.charge() > 0 && patientResp <= 0 && line.allowed <= 0 && anyCo45 &&
      co45Sum >= line.charge() && !firstDenial) {
    line.cls = LineClass::Co45Zero;
    line.reason = "Entire line written off as CO-45 with $0 paid \u2014 fee-schedule load or contract error is likely.";
    const auto expected = expectedFor(line.procedure());
    LineItem draft{centsOf(expected), nullptr, Cite::Co45};
    takeEvidence(run, draft, expected);
    addItem(draft);
    return;
  }
  // 5. Denial.
  if (status == "4" || (line.paid() == 0 && line.charge() > 0 && firstDenial)) {
    line.cls = LineClass::Denial;
    const std::optional<AdjustmentFacts> leading = firstDenial ? firstDenial : firstNonPr;
    if (leading) {
      reason.assign("Denied ");
      reason += leading->code->code;
      if (leading->entry()) {
        reason += ": ";
        reason += leading->entry()->title;
      }
      reason += ".";
      line.reason = run.sharedText(reason);
    } else {
      line.reason = "Claim denied (CLP02=4).";
    }
    const auto expected = expectedFor(line.procedure());
    addItem({centsOf(expected), nullptr, firstDenial ? Cite::Denials : Cite::NonPr});
    return;
  }
  // 6. Partial denial.
  if (firstDenial) {
    line.cls = LineClass::PartialDenial;
    reason.assign("Partially denied: ");
    bool first = true;
    for (const AdjustmentFacts a : adjustments) {
      if (!a.denial()) continue;
      if (!first) reason += ", ";
      reason += a.code->code;
      first = false;
    }
    reason += " reduced payment by $";
    reason += dollars(denialSum);
    reason += ".";
    line.reason = texts.add(reason);
    addItem({std::nullopt, nullptr, Cite::Denials});
    return;
  }
  // 7. Underpayment against a price or the payer's baseline, else paid.
  line.cls = LineClass::Paid;
  if (isClaimLine || line.allowed <= 0) return;
  if (run.pricer.mpfsEnabled() && !mpfsEligibility(line.serviceDate()) && run.pricer.isMedicare(claim.payer, filing))
    ++run.result.matchSummary.mpfsSkippedNon2026;
  // " for {procedure}", naming the units and the rate a unit when there are several.
  const auto forWhat = [&](Cents rate) {
    reason += " for ";
    if (units != 1) {
      // Whole units (as they mostly are) without the general number-to-text.
      const auto whole = static_cast<std::int64_t>(units);
      reason += static_cast<double>(whole) == units ? std::to_string(whole) : jsNumberToString(units);
      reason += " units of ";
      reason += line.procedure();
      reason += " at $";
      reason += dollars(rate);
    } else {
      reason += line.procedure();
    }
  };
  if (const auto price = run.pricer.expectedAllowed(claim.payer, filing, line.procedure(), line.modifiers(), line.serviceDate())) {
    const Cents expected = forUnits(price->allowedCents, units);
    if (line.allowed >= expected - tolerance(expected)) return;
    line.cls = LineClass::Underpayment;
    reason.assign("Allowed $");
    reason += dollars(line.allowed);
    reason += " vs. expected $";
    reason += dollars(expected);
    forWhat(price->allowedCents);
    reason += " (";
    reason += price->label;
    reason += ").";
    line.reason = texts.add(reason);
    addItem({expected, run.sharedTextEntry(price->label), Cite::Co45,
             price->source == PriceSource::Mpfs ? EvidenceTier::Mpfs : EvidenceTier::Contract});
    return;
  }
  const auto& byKey = run.baselines.byKey;
  if (byKey.empty()) return;
  writeBaselineKey(run.scratchKey, claim.payerKey, line.procedure(), line.modifiers());
  const auto it = byKey.find(run.scratchKey);
  if (it == byKey.end()) return;
  const Baseline& b = run.result.baselines[it->second];
  const Cents usual = forUnits(b.baseline, units);
  if (line.allowed >= usual - tolerance(usual)) return;
  line.cls = LineClass::Underpayment;
  const std::string n = std::to_string(b.n);
  reason.assign("Allowed $");
  reason += dollars(line.allowed);
  reason += " vs. this payer's usual $";
  reason += dollars(usual);
  forWhat(b.baseline);
  reason += " (";
  reason += b.method;
  reason += " of ";
  reason += n;
  reason += " lines).";
  line.reason = texts.add(reason);
  reason.assign("Historical ERA baseline (");
  reason += b.method;
  reason += ", n=";
  reason += n;
  reason += ")";
  addItem({usual, run.sharedTextEntry(reason), Cite::Co45, EvidenceTier::Statistical});
}

}  // namespace

void classifyLines(AnalysisRun& run) {
  LineItems drafts;
  for (std::size_t i = 0; i < run.result.lines.size(); ++i) classify(run, i, drafts);
  // Room for every item of the run at once: growing a vector of items step by
  // step copies them again and again.
  run.result.items.reserve(drafts.size() + laterItemsBound(run));
  // A line gives an item exactly when its class is one of the items', so the
  // drafts, in line order, meet their lines again as the lines are walked.
  std::size_t line = 0;
  drafts.forEach([&](const LineItem& draft) {
    std::optional<RecoveryItemType> type;
    while (!(type = itemTypeOf(run.result.lines[line].cls))) ++line;
    pushItem(run, line++, *type, draft);
  });
}

}  // namespace qv
