#include "analyze.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <optional>
#include <unordered_map>

#include "../ingest/js_compat.h"
#include "baselines.h"
#include "classify.h"
#include "helpers.h"
#include "matching.h"
#include "pipeline.h"

namespace qv {

namespace {

// "{base}{tag}{n}" among the texts (a record id such as "{paymentId}:c{n}"),
// written without a temporary string.
std::string_view indexedId(TextArena& texts, std::string_view base, std::string_view tag, std::uint32_t n) {
  char digits[16];
  const char* end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  return texts.join({base, tag, std::string_view(digits, static_cast<std::size_t>(end - digits))});
}

// sharedText for texts that mostly repeat the previous one (a claim's status and
// filing indicator are mostly those of the claim before it).
class RepeatedText {
 public:
  std::string_view operator()(AnalysisRun& run, std::string_view text) {
    if (!kept_ || text != last_) {
      last_ = text;
      kept_ = run.sharedText(text);
    }
    return *kept_;
  }

 private:
  std::string_view last_;
  std::optional<std::string_view> kept_;
};

bool sameSeparators(const X12Delimiters& a, const X12Delimiters& b) noexcept {
  return a.element == b.element && a.component == b.component && a.segment == b.segment;
}

}  // namespace

std::string_view paymentPayerText(const Payment& payment) {
  if (!payment.payer.name.empty()) return payment.payer.name;
  if (!payment.payer.id.empty()) return payment.payer.id;
  return "Unknown payer";
}

AnalysisRun::AnalysisRun(const std::vector<const RemitFile*>& remitFiles,
                         const std::vector<const SubmissionFile*>& submissionFiles, const AnalysisOptions& opts)
    : remits(remitFiles),
      submissions(submissionFiles),
      options(opts),
      today(opts.today ? *opts.today : todayIso()),
      rules(opts.rules && !opts.rules->empty() ? *opts.rules : defaultDeadlineRules()),
      pricer(opts.contractRates ? opts.contractRates : std::make_shared<const ContractRates>(opts.feeSchedule), opts.mpfs) {
  std::size_t claimCount = 0;
  for (const RemitFile* file : remits)
    for (const Payment& payment : file->payments) claimCount += payment.claims.size();
  claims.reserve(claimCount);
  claimNumbers.reserve(claimCount);
  TextArena& texts = result.texts;
  for (const RemitFile* file : remits)
    for (const Payment& payment : file->payments) payments.push_back(&payment);
  collectTakebackReferences(*this);
  std::string icn;
  // Texts the steps compare line after line, kept where they stay at hand
  // rather than read again from each claim's segment.
  RepeatedText status, filing;
  for (const RemitFile* file : remits)
    for (const Payment& payment : file->payments) {
      const std::string_view payer = paymentPayerText(payment);
      const std::string upper = jsToUpper(payer);
      const std::string_view payerKey = upper == payer ? payer : texts.add(upper);
      for (const RemitClaim& claim : payment.claims) {
        AnalysisClaim& c = claims.emplace_back();
        c.id = indexedId(texts, payment.id, ":c", claim.index);
        c.payer = payer;
        c.payerKey = payerKey;
        c.pcn = claim.pcn();
        c.status = status(*this, claim.status());
        c.filingIndicator = filing(*this, claim.filingIndicator());
        // The claims that takebacks name, found while the claim's text is at hand.
        const std::string_view number = claim.payerClaimControl();
        const std::string_view key = isTrimmedUpper(number) ? number : std::string_view(icn = trimmedUpper(number));
        if (!takebackClaimDates.empty())
          if (const auto it = takebackClaimDates.find(key); it != takebackClaimDates.end())
            it->second = claim.statementFrom.text();
        const std::uint32_t icnHash = claimNumberHash(key);
        const std::string_view pcnKey = isTrimmedUpper(c.pcn) ? c.pcn : std::string_view(icn = trimmedUpper(c.pcn));
        claimNumbers.push_back({icnHash, claimNumberHash(pcnKey)});
        const auto [last, first] = patientName(claim);
        c.patientKey = texts.add(makePatientKey(last, first));
        c.payment = &payment;
        c.remit = &claim;
      }
    }
  for (const SubmissionFile* file : submissions) {
    submittedFileStart.push_back(static_cast<std::uint32_t>(submittedClaims.size()));
    for (const SubmittedClaim& claim : file->claims) submittedClaims.push_back(&claim);
  }
  submittedUsed.assign(submittedClaims.size(), 0);
}

std::uint32_t claimNumberHash(std::string_view number) noexcept {
  if (number.empty()) return 0;
  // FNV-1a: claim numbers are short, and this costs a few cycles a character.
  std::uint32_t hash = 2166136261u;
  for (const char c : number) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return hash == 0 ? 1 : hash;
}

std::uint32_t AnalysisRun::submittedFileOf(std::uint32_t claim) const {
  const auto after = std::upper_bound(submittedFileStart.begin(), submittedFileStart.end(), claim);
  return static_cast<std::uint32_t>(after - submittedFileStart.begin()) - 1;
}

std::string_view AnalysisRun::deadlineFrom(std::string_view base, std::int64_t days) {
  if (deadline_.empty() || deadlineBase_ != base || deadlineDays_ != days) {
    deadline_ = result.texts.add(addDays(base, days));
    deadlineBase_ = base;
    deadlineDays_ = days;
  }
  return deadline_;
}

const AdjustmentCode& AnalysisRun::adjustmentCode(std::string_view group, std::string_view carc) {
  codeKey_.assign(group);
  codeKey_ += '\x1F';
  codeKey_ += carc;
  if (const auto it = codes_.find(codeKey_); it != codes_.end()) return *it->second;
  AdjustmentCode& code = codeTable_.emplace_back();
  code.code = result.texts.join({group, "-", carc});
  code.group = code.code.substr(0, group.size());
  code.carc = code.code.substr(group.size() + 1);
  code.entry = lookupCarc(carc);
  code.pr = group == "PR";
  code.deniesWhenPositive = isDenialCode(group, carc, code.entry);
  code.priorPayer = carc == "23";
  codes_.emplace(codeKey_, &code);
  return code;
}

std::string_view AnalysisRun::sharedText(std::string_view text) { return *sharedTextEntry(text); }

const std::string_view* AnalysisRun::sharedTextEntry(std::string_view text) {
  if (const auto it = sharedTexts_.find(text); it != sharedTexts_.end()) return &it->second;
  const std::string_view kept = result.texts.add(text);
  return &sharedTexts_.emplace(kept, kept).first->second;
}

std::span<const std::string_view> AnalysisRun::sharedList(std::span<const std::string_view> list) {
  if (list.empty()) return {};
  listKey_.clear();
  for (const std::string_view text : list) {
    listKey_ += text;
    listKey_ += '\x1F';
  }
  if (const auto it = sharedLists_.find(listKey_); it != sharedLists_.end()) return it->second;
  const auto kept = result.texts.addList(list);
  sharedLists_.emplace(listKey_, kept);
  return kept;
}

const ProcedureParts* AnalysisRun::procedureParts(std::string_view composite, const TokenizedX12* doc) {
  static const ProcedureParts kNone;
  if (composite.empty()) return &kNone;
  // How a composite splits depends on the file's separators: the parts made
  // for one set of separators hold until a file with others comes.
  if (!procedureDoc_ || (procedureDoc_ != doc && !sameSeparators(procedureDoc_->delimiters, doc->delimiters)))
    procedures_ = TextTable<const ProcedureParts*>();
  procedureDoc_ = doc;
  if (const ProcedureParts* const* parts = procedures_.find(composite)) return *parts;
  const ProcedureCode code = procedureCode(composite, doc->delimiters);
  const ProcedureParts* parts = result.texts.addRecord(ProcedureParts{
      sharedText(code.procedure), result.texts.addList(modifierSpan(code.modifiers)), code.codeSet()});
  procedures_.insert(composite, parts);
  return parts;
}

std::pair<std::string_view, std::string_view> patientName(const RemitClaim& claim) {
  if (!claim.doc || claim.patientSegment == kNoSegment) return {};
  const SegmentRef nm1{claim.doc, claim.patientSegment};
  return {elementAt(nm1, 3), elementAt(nm1, 4)};
}

const DeadlineRule& AnalysisRun::deadlineRule(std::string_view payerName, std::string_view filingIndicator) {
  ruleKey_.assign(payerName);
  ruleKey_ += '\x1F';
  ruleKey_ += filingIndicator;
  if (const auto it = rules_.find(ruleKey_); it != rules_.end()) return *it->second;
  const DeadlineRule& rule = pickDeadlineRule(payerName, filingIndicator, rules);
  rules_.emplace(ruleKey_, &rule);
  return rule;
}

namespace {

// The code of the submitted line paired with the line, in the code set of the
// line's procedure (a pseudo-line, which names no code, takes the submitted
// procedure): the line's own text when the two agree (as they mostly do), so
// the steps after compare texts at hand instead of reading the submission
// records again.
std::string_view submittedProcedureOf(const AnalysisLine& line, const SubmittedLine* submitted) {
  if (!submitted) return {};
  const std::string_view code =
      line.service ? submittedCodeIn(*submitted, line.code->codeSet) : std::string_view(submitted->procedure);
  return code == line.procedure() ? line.procedure() : code;
}

// Decodes the line's adjustments into the run's facts and derives the line's
// patient responsibility and allowed amount from them. A prior payer's share
// (CARC 23) on a secondary claim is no reduction of what this payer allowed.
void finishLine(AnalysisRun& run, AnalysisLine& line) {
  run.lineCodesStart.push_back(static_cast<std::uint32_t>(run.adjustmentCodes.size()));
  Cents nonPr = 0;
  for (const CasAdjustment& a : line.adjustments()) {
    const AdjustmentCode& code = run.adjustmentCode(a.group(), a.carc());
    run.adjustmentCodes.push_back(&code);
    if (!code.pr && !code.priorPayer) nonPr += a.amount;
  }
  if (line.service && line.service->allowed) line.allowed = *line.service->allowed;
  else line.allowed = line.charge() - nonPr;
}

}  // namespace

void buildLines(AnalysisRun& run) {
  auto& lines = run.result.lines;
  std::size_t count = 0, adjustments = 0;
  for (const AnalysisClaim& c : run.claims) {
    const RemitClaim& claim = *c.remit;
    count += std::max<std::size_t>(1, claim.serviceLines.size());
    adjustments += claim.serviceLines.size() == 1 || claim.serviceLines.empty() ? claim.adjustments.size() : 0;
    for (const ServiceLine& service : claim.serviceLines) adjustments += service.adjustments.size();
  }
  lines.reserve(count);
  run.lineCodesStart.reserve(count);
  run.adjustmentCodes.reserve(adjustments);

  std::vector<char> taken;
  for (const AnalysisClaim& c : run.claims) {
    const RemitClaim& claim = *c.remit;
    const std::string_view statementFrom = claim.statementFrom.text();
    taken.clear();

    if (claim.serviceLines.empty()) {
      static const ProcedureParts kClaim{"(claim)", {}}, kNone;
      AnalysisLine& line = lines.emplace_back();
      line.claim = &c;
      line.code = &kClaim;
      line.original = &kNone;
      finishLine(run, line);
      if (c.submitted) {
        const RemitLineKey key{{}, statementFrom, line.procedure(), {}, claim.charge};
        line.submittedProcedure = submittedProcedureOf(line, pairSubmittedLine(*c.submitted, key, taken));
      }
      continue;
    }

    for (const ServiceLine& service : claim.serviceLines) {
      // SVC01 and SVC06 (the code billed when the payer paid under another).
      const SegmentRef svc = service.doc ? service.doc->at(service.segmentStart) : SegmentRef{};
      const ProcedureParts& code = *run.procedureParts(elementAt(svc, 1), service.doc);
      const ProcedureParts& original = *run.procedureParts(elementAt(svc, 6), service.doc);
      const std::string_view serviceDate = service.serviceDate.text();
      AnalysisLine& line = lines.emplace_back();
      line.claim = &c;
      line.service = &service;
      line.code = &code;
      line.original = &original;
      // SVC05 and SVC07: the units paid and billed (the latter read only when
      // the units paid are neither 1 nor left out, as they mostly are).
      const std::string_view unitsPaid = elementAt(svc, 5);
      line.unitsMilli = lineUnitsMilli(unitsPaid, unitsPaid.empty() || unitsPaid == "1" ? std::string_view() : elementAt(svc, 7));
      finishLine(run, line);
      if (c.submitted) {
        const ProcedureParts& billed = original.procedure.empty() ? code : original;
        const RemitLineKey key{service.controlNumber(), serviceDate, billed.procedure,
                               original.modifiers.empty() ? code.modifiers : original.modifiers, service.charge,
                               billed.codeSet};
        line.submittedProcedure = submittedProcedureOf(line, pairSubmittedLine(*c.submitted, key, taken));
      }
    }
  }
}

void orderItems(AnalysisRun& run) {
  // Sorting positions and moving each item once is cheaper than sorting the
  // items themselves; the order is the same (stable).
  auto& items = run.result.items;
  std::vector<std::uint32_t> order(items.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  jsStableSort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
    const RecoveryItem& a = items[x];
    const RecoveryItem& b = items[y];
    if (a.score != b.score) return a.score > b.score;
    return a.recoverable > b.recoverable;
  });
  // Position p takes the item at order[p]. Each cycle of that permutation is
  // walked once, holding its first item aside, so the items move in place.
  constexpr std::uint32_t kPlaced = static_cast<std::uint32_t>(-1);
  for (std::uint32_t start = 0; start < order.size(); ++start) {
    if (order[start] == kPlaced) continue;
    RecoveryItem held = std::move(items[start]);
    std::uint32_t to = start;
    while (order[to] != start) {
      const std::uint32_t from = order[to];
      items[to] = std::move(items[from]);
      order[to] = kPlaced;
      to = from;
    }
    items[to] = std::move(held);
    order[to] = kPlaced;
  }
}

void buildPayerRowsAndSummary(AnalysisRun& run) {
  Analysis& a = run.result;
  std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>> slot;
  // The row of a payer text, created on first use with all sums 0.
  const auto rowIndex = [&](std::string_view payer) {
    if (const auto it = slot.find(payer); it != slot.end()) return it->second;
    slot.emplace(std::string(payer), a.payers.size());
    a.payers.push_back(PayerRollup{std::string(payer)});
    return a.payers.size() - 1;
  };
  const auto row = [&](std::string_view payer) -> PayerRollup& { return a.payers[rowIndex(payer)]; };
  AnalysisSummary& s = a.summary;
  // The claims of each payment follow one another in run.claims.
  std::size_t nextClaim = 0;
  for (const Payment* payment : run.payments) {
    PayerRollup& r = row(paymentPayerText(*payment));
    r.payments += 1;
    r.claims += static_cast<std::int64_t>(payment->claims.size());
    r.paid += payment->totals.sumClaimPaid;
    for (std::size_t n = 0; n < payment->claims.size(); ++n) {
      const AnalysisClaim& claim = run.claims[nextClaim++];
      // A predetermination prices work not yet done: none of its money counts.
      if (claim.predetermination()) {
        r.paid -= claim.remit->paid;
        continue;
      }
      r.billed += claim.remit->charge;
      // The claim-level adjustments of a claim of several lines belong to none
      // of its lines, yet are the claim's money all the same.
      if (claim.remit->serviceLines.size() < 2) continue;
      for (const CasAdjustment& adjustment : claim.remit->adjustments) {
        const AdjustmentCode& code = run.adjustmentCode(adjustment.group(), adjustment.carc());
        if (code.pr) r.patientResp += adjustment.amount;
        else if (code.carc == "45") r.co45 += adjustment.amount;
      }
    }
    r.plb += payment->totals.sumPlb;
    r.deposits += payment->creditDebit == "D" ? -payment->amount : payment->amount;
    if (!payment->totals.balanced) ++s.unbalancedPayments;
    s.issues += static_cast<std::int64_t>(payment->issues.size());
    s.claims += static_cast<std::int64_t>(payment->claims.size());
  }
  // Lines of one payment share one payer text: look the row up once per run of them.
  std::optional<std::string_view> linePayer;
  std::size_t lineRow = 0;
  for (const AnalysisLine& line : a.lines) {
    if (!linePayer || line.claim->payer != *linePayer) {
      linePayer = line.claim->payer;
      lineRow = rowIndex(line.claim->payer);
    }
    ++s.byClass[static_cast<std::size_t>(line.cls)];
    if (line.cls == LineClass::Predetermination) continue;
    PayerRollup& r = a.payers[lineRow];
    for (const AdjustmentFacts adj : run.adjustmentsOf(static_cast<std::size_t>(&line - a.lines.data()))) {
      if (adj.pr()) r.patientResp += adj.amount();
      else if (adj.carc() == "45") r.co45 += adj.amount();
    }
  }
  for (const RecoveryItem& item : a.items) {
    row(item.payer).recoverable += item.recoverable;
    s.recoverable += item.recoverable;
    if (item.type == RecoveryItemType::Underpayment || item.type == RecoveryItemType::Downcode ||
        item.type == RecoveryItemType::Co45Zero)
      s.suspectedUnderpaid += item.recoverable;
  }
  jsStableSort(a.payers.begin(), a.payers.end(), [](const PayerRollup& x, const PayerRollup& y) { return x.paid > y.paid; });

  for (const PayerRollup& r : a.payers) {
    s.billed += r.billed;
    s.paid += r.paid;
    s.plb += r.plb;
    s.deposits += r.deposits;
    s.patientResp += r.patientResp;
    s.co45 += r.co45;
  }
  s.files = static_cast<std::int64_t>(run.remits.size());
  s.payments = static_cast<std::int64_t>(run.payments.size());
  s.serviceLines = static_cast<std::int64_t>(a.lines.size());
  for (const RemitFile* file : run.remits) s.issues += static_cast<std::int64_t>(file->issues.size());
  for (const SubmissionFile* file : run.submissions) s.issues += static_cast<std::int64_t>(file->issues.size());
}

Analysis analyze(const std::vector<const RemitFile*>& remits, const std::vector<const SubmissionFile*>& submissions,
                 const AnalysisOptions& options) {
  AnalysisRun run(remits, submissions, options);
  identifySubmittedClaims(run);
  countDuplicatePayments(run);
  matchClaims(run);
  buildLines(run);
  buildBaselines(run);
  classifyLines(run);
  applyReversals(run);
  addProviderLevelItems(run);
  addNeverPaidItems(run);
  addTimelyFilingProof(run);
  orderItems(run);
  findSystemicPatterns(run);
  findPromptPayCandidates(run);
  buildPayerRowsAndSummary(run);
  return std::move(run.result);
}

}  // namespace qv
