#include "baselines.h"

#include <algorithm>
#include <array>

#include "../codes/carc.h"
#include "../ingest/js_compat.h"
#include "classify.h"
#include "helpers.h"
#include "pipeline.h"
#include "text_arena.h"
#include "text_table.h"

namespace qv {

namespace {

// The mode of values sorted ascending: the longest run, unless another run is as long.
std::optional<Cents> modeOfSorted(const std::vector<Cents>& sorted) {
  std::optional<Cents> best;
  std::size_t bestCount = 0;
  bool tied = false;
  for (std::size_t i = 0; i < sorted.size();) {
    std::size_t j = i;
    while (j < sorted.size() && sorted[j] == sorted[i]) ++j;
    const std::size_t count = j - i;
    if (count > bestCount) {
      best = sorted[i];
      bestCount = count;
      tied = false;
    } else if (count == bestCount) {
      tied = true;
    }
    i = j;
  }
  if (bestCount < 2 || tied) return std::nullopt;
  return best;
}

Cents medianOfSorted(const std::vector<Cents>& sorted) {
  if (sorted.empty()) return 0;
  const std::size_t mid = sorted.size() / 2;
  if (sorted.size() % 2 == 1) return sorted[mid];
  return roundToCents((static_cast<double>(sorted[mid - 1]) + static_cast<double>(sorted[mid])) / 2);
}

}  // namespace

std::optional<Cents> modeOf(const std::vector<Cents>& values) {
  std::vector<Cents> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  return modeOfSorted(sorted);
}

Cents medianOf(std::vector<Cents> values) {
  std::sort(values.begin(), values.end());
  return medianOfSorted(values);
}

std::string baselineKey(std::string_view payer, std::string_view procedure, std::span<const std::string_view> modifiers) {
  std::string key;
  writeBaselineKey(key, jsToUpper(payer), procedure, modifiers);
  return key;
}

void writeBaselineKey(std::string& key, std::string_view upperPayer, std::string_view procedure,
                      std::span<const std::string_view> modifiers) {
  std::array<std::string_view, 8> buffer;
  std::vector<std::string_view> spill;
  std::span<std::string_view> sorted;
  if (modifiers.size() <= buffer.size()) {
    std::copy(modifiers.begin(), modifiers.end(), buffer.begin());
    sorted = std::span<std::string_view>(buffer.data(), modifiers.size());
  } else {
    spill.assign(modifiers.begin(), modifiers.end());
    sorted = spill;
  }
  jsStableSort(sorted.begin(), sorted.end(), std::less<>());
  key.clear();
  key += upperPayer;
  key += '|';
  key += procedure;
  key += '|';
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    if (i) key += ',';
    key += sorted[i];
  }
}

namespace {

bool hasCarc186(const LineAdjustmentFacts& adjustments) {
  return std::any_of(adjustments.begin(), adjustments.end(), [](const AdjustmentFacts& a) { return a.carc() == "186"; });
}

}  // namespace

void buildBaselines(AnalysisRun& run) {
  struct Samples {
    std::string key;
    std::size_t firstLine;
    std::vector<Cents> values;
  };
  std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>> slot;  // key -> position in `samples`
  std::string key;
  std::vector<Samples> samples;                        // first-sample order
  // Payer texts live in the result, one per payment: the lines of a payment
  // find their list without a look-up.
  std::unordered_map<std::string_view, std::vector<double>> ratios;
  std::string_view ratioPayer;
  std::vector<double>* ratioValues = nullptr;

  const auto& lines = run.result.lines;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const AnalysisLine& line = lines[index];
    const AnalysisClaim& claim = *line.claim;
    // Neither a reversal nor a predetermination (an estimate) tells what the payer allows.
    if (claim.reversal() || claim.predetermination()) continue;
    if (line.paid() > 0 && line.charge() > 0 && line.allowed > 0) {
      if (!ratioValues || claim.payer != ratioPayer) {
        ratioPayer = claim.payer;
        ratioValues = &ratios[claim.payer];
      }
      ratioValues->push_back(static_cast<double>(line.allowed) / static_cast<double>(line.charge()));
    }
    if (line.paid() <= 0 || line.allowed <= 0 || line.procedure() == "(claim)" || line.recoded() ||
        hasCarc186(run.adjustmentsOf(index)))
      continue;
    writeBaselineKey(key, claim.payerKey, line.procedure(), line.modifiers());
    auto it = slot.find(key);
    if (it == slot.end()) {
      it = slot.emplace(key, samples.size()).first;
      samples.push_back({key, index, {}});
    }
    // A baseline is a rate per unit, so that lines of one unit and of several compare alike.
    samples[it->second].values.push_back(perUnit(line.allowed, line.units()));
  }

  auto& baselines = run.result.baselines;
  for (auto& s : samples) {
    if (s.values.size() < static_cast<std::size_t>(std::max(run.options.minSamples, 0))) continue;
    Baseline b;
    b.payer = lines[s.firstLine].claim->payerKey;
    b.procedure = lines[s.firstLine].procedure();
    b.modifiers = s.key.substr(b.payer.size() + 1 + b.procedure.size() + 1);
    b.key = std::move(s.key);
    b.n = static_cast<std::int64_t>(s.values.size());
    std::sort(s.values.begin(), s.values.end());
    b.mode = modeOfSorted(s.values);
    b.median = medianOfSorted(s.values);
    b.baseline = b.mode ? *b.mode : b.median;
    b.method = b.mode ? "mode" : "median";
    baselines.push_back(std::move(b));
  }
  jsStableSort(baselines.begin(), baselines.end(), [](const Baseline& a, const Baseline& b) { return a.n > b.n; });
  for (std::size_t i = 0; i < baselines.size(); ++i) run.baselines.byKey.emplace(baselines[i].key, i);

  // The value at position count / 2 of the sorted values (the upper middle for
  // an even count); selecting it needs no full sort.
  for (auto& [payer, values] : ratios) {
    if (values.size() < 3) continue;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    run.baselines.payerRatio.emplace(std::string(payer), *middle);
  }
}

// ---- systemic patterns -------------------------------------------------------

namespace {

// One candidate line; its texts point into the lines, the records and the code table.
struct PatternLine {
  std::string_view payer;
  std::string_view code;  // "{group}-{carc}" of a denial, else DOWNCODE or CO-45-ZERO
  std::string_view title;
  std::string_view npi;
  std::string_view procedure;
  std::string_view claimId;
  std::string_view rarc;  // empty when the line has no remark
  Cents impact = 0;
};

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The largest subgroup by `keyOf` (non-empty keys only), the first seen among equals.
template <class KeyOf>
std::vector<const PatternLine*> largestSubgroup(const std::vector<const PatternLine*>& group, KeyOf keyOf) {
  // Count first, then collect the one subgroup that wins.
  TextTable<std::size_t> counts;
  for (const PatternLine* line : group)
    if (const std::string_view key = keyOf(*line); !key.empty()) ++*counts.insert(key, 0).first;
  std::string_view bestKey;
  std::size_t bestCount = 0;
  for (const auto& [key, count] : counts.entries())
    if (count > bestCount) {
      bestKey = key;
      bestCount = count;
    }
  std::vector<const PatternLine*> best;
  best.reserve(bestCount);
  if (bestCount)
    for (const PatternLine* line : group)
      if (keyOf(*line) == bestKey) best.push_back(line);
  return best;
}

}  // namespace

void findSystemicPatterns(AnalysisRun& run) {
  Analysis& a = run.result;
  // Recoverable amounts of the downcode and co45_zero items by line.
  TextTable<Cents> downcodeItems, co45Items;
  for (const RecoveryItem& item : a.items) {
    const OptionalText lineId = item.lineId();
    if (!lineId) continue;
    if (item.type == RecoveryItemType::Downcode) downcodeItems.insert(*lineId, item.recoverable);
    if (item.type == RecoveryItemType::Co45Zero) co45Items.insert(*lineId, item.recoverable);
  }

  std::vector<PatternLine> candidates;
  for (std::size_t index = 0; index < a.lines.size(); ++index) {
    const AnalysisLine& line = a.lines[index];
    if (line.cls != LineClass::Downcode && line.cls != LineClass::Co45Zero && line.cls != LineClass::Denial &&
        line.cls != LineClass::PartialDenial)
      continue;
    if (line.claim->reversal() || run.reversed(*line.claim)) continue;
    PatternLine p;
    switch (line.cls) {
      case LineClass::Downcode: {
        p.code = "DOWNCODE";
        p.title = "Level-of-care downcoding";
        const Cents* recoverable = downcodeItems.find(line.id());
        p.impact = recoverable ? *recoverable : std::max<Cents>(0, line.charge() - line.paid());
        break;
      }
      case LineClass::Co45Zero: {
        p.code = "CO-45-ZERO";
        p.title = "Whole-line CO-45 zero-pay";
        const Cents* recoverable = co45Items.find(line.id());
        p.impact = recoverable ? *recoverable : line.charge();
        break;
      }
      case LineClass::Denial:
      case LineClass::PartialDenial: {
        std::optional<AdjustmentFacts> leading;
        Cents denied = 0;
        bool anyDenial = false;
        const auto adjustments = run.adjustmentsOf(index);
        for (const AdjustmentFacts adj : adjustments)
          if (adj.denial()) {
            if (!leading) leading = adj;
            denied += adj.amount();
            anyDenial = true;
          }
        if (!leading)
          for (const AdjustmentFacts adj : adjustments)
            if (!adj.pr()) {
              leading = adj;
              break;
            }
        if (!leading) continue;
        p.code = leading->code->code;
        p.title = leading->entry() ? leading->entry()->title : "Adjustment code";
        p.impact = anyDenial ? denied : leading->amount();
        break;
      }
      default:
        continue;
    }
    p.payer = line.claim->payer;
    if (line.service && !line.service->renderingNpi().empty())
      p.npi = line.service->renderingNpi();
    else
      p.npi = line.claim->remit->renderingNpi();
    p.procedure = line.procedure();
    p.claimId = line.claim->id;
    if (const RemarkList remarks = line.remarks(); !remarks.empty()) p.rarc = remarks.front();
    candidates.push_back(p);
  }

  // Groups by payer and code, first-seen order.
  std::vector<std::vector<const PatternLine*>> groups;
  TextTable<std::size_t> slot;
  TextArena keys;
  std::string key;
  for (const PatternLine& p : candidates) {
    key.assign(p.payer);
    key += '\x1F';
    key += p.code;
    const std::size_t* group = slot.find(key);
    if (!group) {
      group = slot.insert(keys.add(key), groups.size()).first;
      groups.emplace_back();
    }
    groups[*group].push_back(&p);
  }

  std::vector<SystemicPattern> patterns;
  for (const auto& group : groups) {
    if (group.size() < 2) continue;
    const PatternLine& first = *group.front();
    const auto bigEnough = [&](std::size_t n) { return n >= 2 && n * 5 >= group.size() * 3; };
    std::vector<const PatternLine*> chosen;
    SystemicPattern pattern;
    if (auto byNpi = largestSubgroup(group, [](const PatternLine& p) -> std::string_view { return p.npi; });
        bigEnough(byNpi.size())) {
      chosen = std::move(byNpi);
      pattern.dimension = "rendering_npi";
      pattern.dimensionValue = chosen.front()->npi;
    } else if (auto byCpt = largestSubgroup(group,
                                            [](const PatternLine& p) -> std::string_view {
                                              return p.procedure == "(claim)" ? std::string_view() : p.procedure;
                                            });
               bigEnough(byCpt.size())) {
      chosen = std::move(byCpt);
      pattern.dimension = "cpt";
      pattern.dimensionValue = chosen.front()->procedure;
    } else {
      chosen = group;
      pattern.dimension = "payer_code";
      pattern.dimensionValue = first.code;
    }
    pattern.payer = first.payer;
    pattern.code = first.code;
    pattern.carcTitle = first.title;
    pattern.id = "sys:" + pattern.payer + "|" + pattern.code + ":" + pattern.dimension + ":" + pattern.dimensionValue;
    TextTable<bool> claims(chosen.size());
    for (const PatternLine* p : chosen) {
      ++pattern.count;
      pattern.totalImpact += p->impact;
      if (claims.insert(p->claimId, true).second) pattern.claimIds.emplace_back(p->claimId);
      if (!pattern.rarc && !p->rarc.empty()) pattern.rarc = std::string(p->rarc);
    }
    const bool cpt = pattern.dimension == "cpt";
    if (pattern.code == "DOWNCODE") pattern.filterQuery = cpt ? pattern.dimensionValue : "Billed";
    else if (pattern.code == "CO-45-ZERO") pattern.filterQuery = "CO-45";
    else pattern.filterQuery = pattern.code;

    const std::string target = cpt ? "CPT " + pattern.dimensionValue : std::string();
    const std::string cptPart = cpt ? " on CPT " + pattern.dimensionValue : std::string();
    if (pattern.dimension == "rendering_npi")
      pattern.hint = "Multiple lines share Rendering NPI " + pattern.dimensionValue +
                     " \u2014 verify clinician credentialing, taxonomy code, and payer enrollment.";
    else if (pattern.code == "DOWNCODE")
      pattern.hint = "Repeated level-of-care reductions on " + (cpt ? target : "this payer") +
                     " \u2014 batch-submit MDM/time clinical notes for appeal.";
    else if (pattern.code == "CO-45-ZERO")
      pattern.hint =
          "Multiple $0 CO-45 write-offs \u2014 likely a payer fee-schedule load or contract mapping error; escalate "
          "to provider relations.";
    else if (endsWith(pattern.code, "-16") || endsWith(pattern.code, "-97") || endsWith(pattern.code, "-4"))
      pattern.hint = "Repeated coding/claim-data denials" + cptPart + " \u2014 check PM claim scrubbing rules, modifiers, and POS.";
    else if (endsWith(pattern.code, "-197"))
      pattern.hint = "Repeated missing-authorization denials" + cptPart + " \u2014 audit prior-auth workflow before scheduling.";
    else
      pattern.hint = "Systemic pattern across " + (cpt ? target : "multiple claims") +
                     " \u2014 fix the root workflow before rebilling individually.";
    patterns.push_back(std::move(pattern));
  }
  jsStableSort(patterns.begin(), patterns.end(), [](const SystemicPattern& x, const SystemicPattern& y) {
    if (x.totalImpact != y.totalImpact) return x.totalImpact > y.totalImpact;
    return x.count > y.count;
  });
  if (patterns.size() > 8) patterns.resize(8);
  a.systemicPatterns = std::move(patterns);
}

// ---- prompt-pay candidates -----------------------------------------------------

void findPromptPayCandidates(AnalysisRun& run) {
  auto& out = run.result.promptPayCandidates;
  for (const Payment* payment : run.payments) {
    const std::string_view paymentDate = payment->paymentDate.text();
    if (paymentDate.empty()) continue;
    bool interestPaid = false;
    for (const auto& plb : payment->plbs)
      for (const auto& adj : plb.adjustments)
        if (adj.reason == "L6" && adj.amount < 0) interestPaid = true;
    if (interestPaid) continue;
    for (const auto& claim : payment->claims) {
      if (claim.status() == "22" || claim.status() == "25" || claim.paid <= 0) continue;
      const std::string_view received = claim.receivedDate.text();
      if (received.empty()) continue;
      if (claim.interestAmount && *claim.interestAmount > 0) continue;
      const std::int64_t days = daysBetween(received, paymentDate);
      if (days <= 45 || days > 730) continue;
      out.push_back({claimId(payment->id, claim.index), payment->id, std::string(paymentPayerText(*payment)),
                     std::string(claim.pcn()),
                     std::string(received), std::string(paymentDate), days, claim.paid});
    }
  }
  jsStableSort(out.begin(), out.end(), [](const PromptPayCandidate& x, const PromptPayCandidate& y) {
    if (x.daysElapsed != y.daysElapsed) return x.daysElapsed > y.daysElapsed;
    return x.paid > y.paid;
  });
}

}  // namespace qv
