#include "matching.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "../ingest/js_compat.h"
#include "helpers.h"
#include "pipeline.h"

namespace qv {

namespace {

std::string keyText(std::string_view text) { return jsToUpper(jsTrim(text)); }

// The claim's date of service: statement-from date, else the earliest line date.
std::string claimDateOfService(const RemitClaim& claim) {
  if (!claim.statementFrom.empty()) return std::string(claim.statementFrom.text());
  std::string_view earliest;
  for (const auto& line : claim.serviceLines) {
    const std::string_view date = line.serviceDate.text();
    if (!date.empty() && (earliest.empty() || date < earliest)) earliest = date;
  }
  return std::string(earliest);
}

using ClaimList = std::vector<std::size_t>;  // positions in run.submittedClaims

}  // namespace

void countDuplicatePayments(AnalysisRun& run) {
  std::unordered_set<std::string> seen;
  for (const Payment* payment : run.payments) {
    const std::string trace = keyText(payment->traceNumber);
    if (trace.empty()) continue;
    std::string key = jsToUpper(payment->payer.name);
    key += '|';
    key += trace;
    key += '|';
    key += payment->paymentDate.text();
    key += '|';
    key += std::to_string(payment->amount);
    if (!seen.insert(std::move(key)).second) ++run.result.matchSummary.duplicateRemitPayments;
  }
}

void matchClaims(AnalysisRun& run) {
  // The payer-claim-control index is built for every remittance claim.
  for (const auto& ref : run.claims) {
    std::string icn = keyText(ref.claim->payerClaimControl());
    if (!icn.empty()) run.byPayerClaimControl[std::move(icn)] = ref.claim;
  }
  if (run.submittedClaims.empty()) return;

  std::unordered_map<std::string, ClaimList> byPcn, byIcn, byPatientDate;
  for (std::size_t i = 0; i < run.submittedClaims.size(); ++i) {
    const SubmittedClaim& s = *run.submittedClaims[i];
    if (std::string pcn = keyText(s.pcn); !pcn.empty()) byPcn[std::move(pcn)].push_back(i);
    if (s.originalIcn)
      if (std::string icn = keyText(*s.originalIcn); !icn.empty()) byIcn[std::move(icn)].push_back(i);
    byPatientDate[makePatientKey(s.patient.last, s.patient.first) + "|" + s.serviceDate].push_back(i);
  }

  static const ClaimList kNone;
  const auto find = [](const std::unordered_map<std::string, ClaimList>& index, const std::string& key) -> const ClaimList& {
    if (key.empty()) return kNone;
    const auto it = index.find(key);
    return it == index.end() ? kNone : it->second;
  };

  auto& summary = run.result.matchSummary;
  for (auto& ref : run.claims) {
    const RemitClaim& claim = *ref.claim;
    const std::string dos = claimDateOfService(claim);
    const ClaimList& pcnCandidates = find(byPcn, keyText(claim.pcn()));
    const ClaimList& icnCandidates = find(byIcn, keyText(claim.payerClaimControl()));
    const auto chargeMatches = [&](std::size_t i) { return run.submittedClaims[i]->charge == claim.charge; };

    std::optional<std::size_t> chosen;
    if (pcnCandidates.size() == 1) {
      chosen = pcnCandidates.front();
    } else if (pcnCandidates.size() > 1) {
      ClaimList left = pcnCandidates;
      if (!dos.empty()) {
        ClaimList sameDay;
        for (const std::size_t i : left) {
          const std::string_view date = run.submittedClaims[i]->serviceDate;
          if (date.empty() || date == dos) sameDay.push_back(i);
        }
        if (!sameDay.empty()) left = std::move(sameDay);
      }
      ClaimList sameCharge;
      for (const std::size_t i : left)
        if (chargeMatches(i)) sameCharge.push_back(i);
      if (sameCharge.size() == 1) left = std::move(sameCharge);
      chosen = left.front();
      if (left.size() > 1) ++summary.multipleCandidates;
    } else if (!icnCandidates.empty()) {
      chosen = icnCandidates.front();
      if (icnCandidates.size() > 1) ++summary.multipleCandidates;
    } else if (!dos.empty()) {
      const PersonName patient = claim.patient();
      const ClaimList& all = find(byPatientDate, makePatientKey(patient.last, patient.first) + "|" + dos);
      ClaimList unused;
      for (const std::size_t i : all)
        if (!run.submittedUsed[i]) unused.push_back(i);
      const ClaimList& candidates = unused.empty() ? all : unused;
      if (candidates.size() == 1) {
        chosen = candidates.front();
        ++summary.lowConfidence;
      } else if (candidates.size() > 1) {
        std::optional<std::size_t> only;
        std::size_t matches = 0;
        for (const std::size_t i : candidates)
          if (chargeMatches(i) && ++matches == 1) only = i;
        if (matches == 1) {
          chosen = only;
          ++summary.lowConfidence;
        } else {
          chosen = candidates.front();
          ++summary.multipleCandidates;
        }
      }
    }

    if (!chosen) {
      ++run.result.unmatchedRemitClaims;
      continue;
    }
    ref.paired = run.submittedClaims[*chosen];
    run.submittedUsed[*chosen] = 1;
    for (const std::size_t i : pcnCandidates) run.submittedUsed[i] = 1;
  }
}

const SubmittedLine* pairSubmittedLine(const SubmittedClaim& claim, const RemitLineKey& line, std::vector<char>& taken) {
  const auto& lines = claim.lines;
  taken.resize(lines.size(), 0);
  const auto take = [&](std::size_t i) {
    taken[i] = 1;
    return &lines[i];
  };
  if (!line.controlNumber.empty())
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (!taken[i] && lines[i].controlNumber == line.controlNumber) return take(i);

  const auto eligible = [&](std::size_t i) {
    if (taken[i]) return false;
    const std::string_view date = lines[i].serviceDate;
    return line.serviceDate.empty() || date.empty() || date == line.serviceDate;
  };
  const auto sameModifiers = [&](const std::vector<std::string>& modifiers) {
    return std::equal(modifiers.begin(), modifiers.end(), line.billedModifiers.begin(), line.billedModifiers.end());
  };
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (eligible(i) && lines[i].procedure == line.billedCode && sameModifiers(lines[i].modifiers)) return take(i);
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (eligible(i) && lines[i].procedure == line.billedCode) return take(i);
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (eligible(i) && lines[i].charge == line.charge) return take(i);
  return nullptr;
}

}  // namespace qv
