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
  for (const RemitFile* file : remits)
    for (const Payment& payment : file->payments) {
      payments.push_back(&payment);
      for (const RemitClaim& claim : payment.claims) claims.push_back({&payment, &claim, remitClaimId(payment, claim)});
    }
  for (const SubmissionFile* file : submissions)
    for (const SubmittedClaim& claim : file->claims) submittedClaims.push_back(&claim);
  submittedUsed.assign(submittedClaims.size(), 0);
}

namespace {

bool isPrGroup(const CasAdjustment& a) { return a.group() == "PR"; }

void finishLine(AnalysisLine& line) {
  Cents nonPr = 0;
  for (const CasAdjustment* a : line.adjustments) {
    if (isPrGroup(*a)) line.patientResp += a->amount;
    else nonPr += a->amount;
  }
  if (line.service && line.service->allowed) line.allowed = *line.service->allowed;
  else line.allowed = line.charge - nonPr;
}

}  // namespace

void buildLines(AnalysisRun& run) {
  auto& lines = run.result.lines;
  std::vector<char> taken;
  for (const RemitClaimRef& ref : run.claims) {
    const Payment& payment = *ref.payment;
    const RemitClaim& claim = *ref.claim;
    const std::string payer = paymentPayerText(payment);
    const PersonName patient = claim.patient();
    const std::string patientKey = makePatientKey(patient.last, patient.first);
    const std::string_view statementFrom = claim.statementFrom.text();
    taken.clear();

    const auto start = [&](AnalysisLine& line) {
      line.paymentId = payment.id;
      line.claimId = ref.id;
      line.payer = payer;
      line.pcn = claim.pcn();
      line.claimStatus = claim.status();
      line.patientKey = patientKey;
      line.payment = &payment;
      line.claim = &claim;
      line.submitted = ref.paired;
    };

    if (claim.serviceLines.empty()) {
      AnalysisLine line;
      start(line);
      line.id = ref.id + ":l0";
      line.procedure = "(claim)";
      line.serviceDate = statementFrom;
      line.charge = claim.charge;
      line.paid = claim.paid;
      for (const auto& a : claim.adjustments) line.adjustments.push_back(&a);
      line.remarks.assign(claim.remarks.begin(), claim.remarks.end());
      finishLine(line);
      if (ref.paired) {
        const RemitLineKey key{{}, line.serviceDate, line.procedure, {}, line.charge};
        if (const SubmittedLine* s = pairSubmittedLine(*ref.paired, key, taken)) line.submittedProcedure = s->procedure;
      }
      lines.push_back(std::move(line));
      continue;
    }

    const bool single = claim.serviceLines.size() == 1;
    for (const ServiceLine& service : claim.serviceLines) {
      const ProcedureCode code = service.code();
      const ProcedureCode original = service.originalCode();
      const std::string_view serviceDate = service.serviceDate.text();
      AnalysisLine line;
      start(line);
      line.service = &service;
      line.id = serviceLineId(ref.id, service);
      line.procedure = code.procedure;
      line.modifiers.assign(code.modifiers.begin(), code.modifiers.end());
      line.originalProcedure = original.procedure;
      line.serviceDate = serviceDate.empty() ? statementFrom : serviceDate;
      line.charge = service.charge;
      line.paid = service.paid;
      for (const auto& a : service.adjustments) line.adjustments.push_back(&a);
      if (single)
        for (const auto& a : claim.adjustments) line.adjustments.push_back(&a);
      line.remarks.assign(service.remarks.begin(), service.remarks.end());
      line.remarks.insert(line.remarks.end(), claim.remarks.begin(), claim.remarks.end());
      finishLine(line);
      if (ref.paired) {
        const bool recoded = !original.procedure.empty();
        const Modifiers& billedModifiers = original.modifiers.empty() ? code.modifiers : original.modifiers;
        const RemitLineKey key{service.controlNumber(), serviceDate, recoded ? original.procedure : code.procedure,
                               {billedModifiers.begin(), billedModifiers.size()}, service.charge};
        if (const SubmittedLine* s = pairSubmittedLine(*ref.paired, key, taken)) line.submittedProcedure = s->procedure;
      }
      lines.push_back(std::move(line));
    }
  }
}

void orderItems(AnalysisRun& run) {
  auto& items = run.result.items;
  jsStableSort(items.begin(), items.end(), [](const RecoveryItem& a, const RecoveryItem& b) {
    if (a.score != b.score) return a.score > b.score;
    return a.recoverable > b.recoverable;
  });
}

void buildPayerRowsAndSummary(AnalysisRun& run) {
  Analysis& a = run.result;
  std::unordered_map<std::string, std::size_t> slot;
  const auto row = [&](const std::string& payer) -> PayerRollup& {
    auto [it, inserted] = slot.try_emplace(payer, a.payers.size());
    if (inserted) a.payers.push_back(PayerRollup{payer});
    return a.payers[it->second];
  };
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
  for (const AnalysisLine& line : a.lines) {
    PayerRollup& r = row(line.payer);
    r.patientResp += line.patientResp;
    for (const CasAdjustment* adj : line.adjustments)
      if (adj->carc() == "45" && !isPrGroup(*adj)) r.co45 += adj->amount;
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
