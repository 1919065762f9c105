#include "matching.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "../ingest/js_compat.h"
#include "helpers.h"
#include "pipeline.h"

namespace qv {

namespace {

std::string keyText(std::string_view text) { return trimmedUpper(text); }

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

// A text as a look-up key (trimmed, upper case): the text itself when it already
// is one, so most look-ups allocate nothing.
class LookupKey {
 public:
  explicit LookupKey(std::string_view text) {
    if (isTrimmedUpper(text)) {
      view_ = text;
    } else {
      owned_ = trimmedUpper(text);
      view_ = owned_;
    }
  }
  LookupKey(const LookupKey&) = delete;
  LookupKey& operator=(const LookupKey&) = delete;
  std::string_view view() const noexcept { return view_; }

 private:
  std::string owned_;
  std::string_view view_;
};

// Submitted claims filed under text keys, each key's claims in submission order.
// The lists are chains through one array, so filing a claim allocates nothing
// beyond the key itself.
class ClaimIndex {
 public:
  explicit ClaimIndex(std::size_t claims) : next_(claims, kEnd) { ends_.reserve(claims); }

  void add(std::string key, std::size_t claim) {
    auto [it, inserted] = ends_.try_emplace(std::move(key), Ends{claim, claim});
    if (!inserted) {
      next_[it->second.last] = claim;
      it->second.last = claim;
    }
  }

  // The claims filed under `key`, in order, into `out` (none for an empty key).
  const ClaimList& find(std::string_view key, ClaimList& out) const {
    out.clear();
    if (key.empty()) return out;
    const auto it = ends_.find(key);
    if (it == ends_.end()) return out;
    for (std::size_t i = it->second.first; i != kEnd; i = next_[i]) out.push_back(i);
    return out;
  }

 private:
  static constexpr std::size_t kEnd = static_cast<std::size_t>(-1);
  struct Ends {
    std::size_t first;
    std::size_t last;
  };
  std::unordered_map<std::string, Ends, TextHash, std::equal_to<>> ends_;
  std::vector<std::size_t> next_;
};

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
  if (run.submittedClaims.empty()) return;

  const std::size_t count = run.submittedClaims.size();
  ClaimIndex byPcn(count), byIcn(count), byPatientDate(count);
  for (std::size_t i = 0; i < count; ++i) {
    const SubmittedClaim& s = *run.submittedClaims[i];
    if (std::string pcn = keyText(s.pcn); !pcn.empty()) byPcn.add(std::move(pcn), i);
    if (s.originalIcn)
      if (std::string icn = keyText(*s.originalIcn); !icn.empty()) byIcn.add(std::move(icn), i);
    byPatientDate.add(makePatientKey(s.patient.last, s.patient.first) + "|" + s.serviceDate, i);
  }

  auto& summary = run.result.matchSummary;
  // Lists reused from claim to claim.
  ClaimList pcnCandidates, icnCandidates, all, unused, left, narrowed;
  for (AnalysisClaim& ref : run.claims) {
    const RemitClaim& claim = *ref.remit;
    const std::string dos = claimDateOfService(claim);
    byPcn.find(LookupKey(ref.pcn).view(), pcnCandidates);
    // ICN candidates only count when no PCN candidate exists.
    icnCandidates.clear();
    if (pcnCandidates.empty()) byIcn.find(LookupKey(ref.payerClaimControl).view(), icnCandidates);
    const auto chargeMatches = [&](std::size_t i) { return run.submittedClaims[i]->charge == claim.charge; };

    std::optional<std::size_t> chosen;
    if (pcnCandidates.size() == 1) {
      chosen = pcnCandidates.front();
    } else if (pcnCandidates.size() > 1) {
      left = pcnCandidates;
      if (!dos.empty()) {
        narrowed.clear();
        for (const std::size_t i : left) {
          const std::string_view date = run.submittedClaims[i]->serviceDate;
          if (date.empty() || date == dos) narrowed.push_back(i);
        }
        if (!narrowed.empty()) left.swap(narrowed);
      }
      narrowed.clear();
      for (const std::size_t i : left)
        if (chargeMatches(i)) narrowed.push_back(i);
      if (narrowed.size() == 1) left.swap(narrowed);
      chosen = left.front();
      if (left.size() > 1) ++summary.multipleCandidates;
    } else if (!icnCandidates.empty()) {
      chosen = icnCandidates.front();
      if (icnCandidates.size() > 1) ++summary.multipleCandidates;
    } else if (!dos.empty()) {
      byPatientDate.find(std::string(ref.patientKey) + "|" + dos, all);
      unused.clear();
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
    ref.submitted = run.submittedClaims[*chosen];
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
