#include "analyze.h"

#include <algorithm>
#include <unordered_map>

#include "../ingest/js_compat.h"
#include "baselines.h"
#include "classify.h"
#include "helpers.h"
#include "matching.h"
#include "pipeline.h"

namespace qv {

std::string paymentPayerText(const Payment& payment) {
  if (!std::string_view(payment.payer.name).empty()) return std::string(payment.payer.name);
  if (!std::string_view(payment.payer.id).empty()) return std::string(payment.payer.id);
  return "Unknown payer";
}

std::string remitClaimId(const Payment& payment, const RemitClaim& claim) {
  return payment.id + ":c" + std::to_string(claim.index);
}

std::string serviceLineId(std::string_view claimId, const ServiceLine& line) {
  std::string id(claimId);
  id += ":l";
  id += std::to_string(line.index);
  return id;
}

AnalysisRun::AnalysisRun(const std::vector<const RemitFile*>& remitFiles,
                         const std::vector<const SubmissionFile*>& submissionFiles, const AnalysisOptions& opts)
    : remits(remitFiles),
      submissions(submissionFiles),
      options(opts),
      today(opts.today ? *opts.today : todayIso()),
      rules(opts.rules && !opts.rules->empty() ? *opts.rules : defaultDeadlineRules()),
      pricer(opts.feeSchedule, opts.mpfs) {
  std::size_t claimCount = 0;
  for (const RemitFile* file : remits)
    for (const Payment& payment : file->payments) claimCount += payment.claims.size();
  claims.reserve(claimCount);
  for (const RemitFile* file : remits)
    for (const Payment& payment : file->payments) {
      payments.push_back(&payment);
      for (const RemitClaim& claim : payment.claims)
        claims.push_back({&payment, &claim, remitClaimId(payment, claim), claim.pcn(), claim.payerClaimControl()});
    }
  for (const SubmissionFile* file : submissions)
    for (const SubmittedClaim& claim : file->claims) submittedClaims.push_back(&claim);
  submittedUsed.assign(submittedClaims.size(), 0);
}

const std::string& AnalysisRun::deadlineFrom(std::string_view base, std::int64_t days) {
  if (deadline_.empty() || deadlineBase_ != base || deadlineDays_ != days) {
    deadline_ = addDays(base, days);
    deadlineBase_ = base;
    deadlineDays_ = days;
  }
  return deadline_;
}

const CarcEntry* AnalysisRun::carcEntry(std::string_view carc) {
  const auto it = carcEntries_.find(carc);
  if (it != carcEntries_.end()) return it->second;
  return carcEntries_.emplace(std::string(carc), lookupCarc(carc)).first->second;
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

// Decodes the line's adjustments into the run's facts and derives the line's
// patient responsibility and allowed amount from them.
void finishLine(AnalysisRun& run, AnalysisLine& line, std::string_view filingIndicator, std::string_view payerKey) {
  LineFacts facts;
  facts.filingIndicator = filingIndicator;
  facts.payerKey = payerKey;
  facts.firstAdjustment = static_cast<std::uint32_t>(run.adjustmentFacts.size());
  facts.adjustmentCount = static_cast<std::uint32_t>(line.adjustments.size());
  Cents nonPr = 0;
  for (const CasAdjustment& a : line.adjustments) {
    const std::string_view carc = a.carc();
    const AdjustmentFacts& f = run.adjustmentFacts.emplace_back(adjustmentFacts(a, a.group(), carc, run.carcEntry(carc)));
    if (f.pr) line.patientResp += f.amount;
    else nonPr += f.amount;
  }
  run.lineFacts.push_back(facts);
  if (line.service && line.service->allowed) line.allowed = *line.service->allowed;
  else line.allowed = line.charge - nonPr;
}

}  // namespace

void buildLines(AnalysisRun& run) {
  auto& lines = run.result.lines;
  auto& texts = run.result.texts;
  std::size_t count = 0;
  for (const RemitClaimRef& ref : run.claims) count += std::max<std::size_t>(1, ref.claim->serviceLines.size());
  lines.reserve(count);
  run.lineFacts.reserve(count);

  std::vector<char> taken;
  const Payment* lastPayment = nullptr;
  std::string_view payer, payerKey;
  for (const RemitClaimRef& ref : run.claims) {
    const Payment& payment = *ref.payment;
    const RemitClaim& claim = *ref.claim;
    if (&payment != lastPayment) {
      lastPayment = &payment;
      payer = texts.emplace_back(paymentPayerText(payment));
      payerKey = texts.emplace_back(jsToUpper(payer));
    }
    const std::string_view claimId = texts.emplace_back(ref.id);
    const auto [last, first] = patientName(claim);
    const std::string_view patientKey = texts.emplace_back(makePatientKey(last, first));
    const std::string_view statementFrom = claim.statementFrom.text();
    const std::string_view status = claim.status();
    const std::string_view filing = claim.filingIndicator();
    taken.clear();

    const auto start = [&](AnalysisLine& line) {
      line.paymentId = payment.id;
      line.claimId = claimId;
      line.payer = payer;
      line.pcn = ref.pcn;
      line.claimStatus = status;
      line.patientKey = patientKey;
      line.payment = &payment;
      line.claim = &claim;
      line.submitted = ref.paired;
    };

    if (claim.serviceLines.empty()) {
      AnalysisLine& line = lines.emplace_back();
      start(line);
      line.id = ref.id + ":l0";
      line.procedure = "(claim)";
      line.serviceDate = statementFrom;
      line.charge = claim.charge;
      line.paid = claim.paid;
      line.adjustments = AdjustmentList(claim.adjustments);
      line.remarks = RemarkList(claim.remarks);
      finishLine(run, line, filing, payerKey);
      if (ref.paired) {
        const RemitLineKey key{{}, line.serviceDate, line.procedure, {}, line.charge};
        if (const SubmittedLine* s = pairSubmittedLine(*ref.paired, key, taken)) line.submittedProcedure = s->procedure;
      }
      continue;
    }

    const bool single = claim.serviceLines.size() == 1;
    for (const ServiceLine& service : claim.serviceLines) {
      const ProcedureCode code = service.code();
      const ProcedureCode original = service.originalCode();
      const std::string_view serviceDate = service.serviceDate.text();
      AnalysisLine& line = lines.emplace_back();
      start(line);
      line.service = &service;
      line.id = serviceLineId(ref.id, service);
      line.procedure = code.procedure;
      line.modifiers = code.modifiers;
      line.originalProcedure = original.procedure;
      line.serviceDate = serviceDate.empty() ? statementFrom : serviceDate;
      line.charge = service.charge;
      line.paid = service.paid;
      line.adjustments = AdjustmentList(service.adjustments, single ? claim.adjustments : std::span<const CasAdjustment>());
      line.remarks = RemarkList(service.remarks, claim.remarks);
      finishLine(run, line, filing, payerKey);
      if (ref.paired) {
        const bool recoded = !original.procedure.empty();
        const Modifiers& billedModifiers = original.modifiers.empty() ? code.modifiers : original.modifiers;
        const RemitLineKey key{service.controlNumber(), serviceDate, recoded ? original.procedure : code.procedure,
                               modifierSpan(billedModifiers), service.charge};
        if (const SubmittedLine* s = pairSubmittedLine(*ref.paired, key, taken)) line.submittedProcedure = s->procedure;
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
  std::vector<RecoveryItem> sorted;
  sorted.reserve(items.size());
  for (const std::uint32_t i : order) sorted.push_back(std::move(items[i]));
  items = std::move(sorted);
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
  for (const Payment* payment : run.payments) {
    PayerRollup& r = row(paymentPayerText(*payment));
    r.payments += 1;
    r.claims += static_cast<std::int64_t>(payment->claims.size());
    for (const auto& claim : payment->claims) r.billed += claim.charge;
    r.paid += payment->totals.sumClaimPaid;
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
    if (!linePayer || line.payer != *linePayer) {
      linePayer = line.payer;
      lineRow = rowIndex(line.payer);
    }
    PayerRollup& r = a.payers[lineRow];
    r.patientResp += line.patientResp;
    for (const AdjustmentFacts& adj : run.adjustmentsOf(static_cast<std::size_t>(&line - a.lines.data())))
      if (adj.carc == "45" && !adj.pr) r.co45 += adj.amount;
    ++s.byClass[static_cast<std::size_t>(line.cls)];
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
  countDuplicatePayments(run);
  matchClaims(run);
  buildLines(run);
  buildBaselines(run);
  classifyLines(run);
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
