#include "matching.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_set>

#include "../ingest/js_compat.h"
#include "helpers.h"
#include "pipeline.h"
#include "text_arena.h"
#include "text_table.h"

namespace qv {

namespace {

std::string keyText(std::string_view text) { return trimmedUpper(text); }

// The claim's date of service: statement-from date, else the earliest line date.
std::string_view claimDateOfService(const RemitClaim& claim) {
  if (!claim.statementFrom.empty()) return claim.statementFrom.text();
  std::string_view earliest;
  for (const auto& line : claim.serviceLines) {
    const std::string_view date = line.serviceDate.text();
    if (!date.empty() && (earliest.empty() || date < earliest)) earliest = date;
  }
  return earliest;
}

using ClaimList = std::vector<std::uint32_t>;  // positions in run.submittedClaims

// A text as a look-up key (trimmed, upper case): the text itself when it already
// is one, else its key form in `owned`.
std::string_view lookupKey(std::string_view text, std::string& owned) {
  if (isTrimmedUpper(text)) return text;
  owned = trimmedUpper(text);
  return owned;
}

// A text as a key to file a claim under: the text itself when it already is one
// (the records outlive the index), else its key form kept in `texts`.
std::string_view filingKey(std::string_view text, TextArena& texts) {
  return isTrimmedUpper(text) ? text : texts.add(trimmedUpper(text));
}

// Submitted claims filed under text keys, each key's claims in submission order.
// The lists are chains through one array, so filing a claim allocates nothing.
// Keys must outlive the index.
class ClaimIndex {
 public:
  ClaimIndex(std::size_t claims, std::size_t keys) : ends_(keys), next_(claims, kEnd) {}

  bool empty() const noexcept { return ends_.empty(); }

  void add(std::string_view key, std::uint32_t claim) {
    const auto [ends, added] = ends_.insert(key, Ends{claim, claim});
    if (!added) {
      next_[ends->last] = claim;
      ends->last = claim;
    }
  }

  // The claims filed under `key`, in order, into `out` (none for an empty key).
  const ClaimList& find(std::string_view key, ClaimList& out) const {
    out.clear();
    if (key.empty()) return out;
    const Ends* ends = ends_.find(key);
    if (!ends) return out;
    for (std::uint32_t i = ends->first; i != kEnd; i = next_[i]) out.push_back(i);
    return out;
  }

 private:
  static constexpr std::uint32_t kEnd = static_cast<std::uint32_t>(-1);
  struct Ends {
    std::uint32_t first;
    std::uint32_t last;
  };
  TextTable<Ends> ends_;
  std::vector<std::uint32_t> next_;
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

  const auto count = static_cast<std::uint32_t>(run.submittedClaims.size());
  TextArena keys;  // the keys that are not the records' own texts
  ClaimIndex byPcn(count, count);
  std::size_t icns = 0;
  for (const SubmittedClaim* s : run.submittedClaims) icns += s->originalIcn ? 1 : 0;
  ClaimIndex byIcn(count, icns);
  for (std::uint32_t i = 0; i < count; ++i) {
    const SubmittedClaim& s = *run.submittedClaims[i];
    if (const std::string_view pcn = filingKey(s.pcn, keys); !pcn.empty()) byPcn.add(pcn, i);
    if (s.originalIcn)
      if (const std::string_view icn = filingKey(*s.originalIcn, keys); !icn.empty()) byIcn.add(icn, i);
  }
  // Patient and date of service: needed only for claims that neither number
  // finds, so made on the first of them.
  std::optional<ClaimIndex> byPatientDate;
  const auto patientDateIndex = [&]() -> const ClaimIndex& {
    if (!byPatientDate) {
      byPatientDate.emplace(count, count);
      for (std::uint32_t i = 0; i < count; ++i) {
        const SubmittedClaim& s = *run.submittedClaims[i];
        byPatientDate->add(keys.join({makePatientKey(s.patient.last, s.patient.first), "|", s.serviceDate}), i);
      }
    }
    return *byPatientDate;
  };

  auto& summary = run.result.matchSummary;
  // Copies of one claim (the same claim in several files, identifySubmittedClaims)
  // are one candidate, not several: the copy that stands for them is the first
  // from an 837, which carries the envelope numbers acknowledgements name.
  std::vector<char> identityUsed(run.identityFirst.size(), 0);
  std::vector<std::uint32_t> files;
  const auto oneClaim = [&](const ClaimList& list) {
    if (list.size() < 2) return false;
    files.clear();
    for (const std::uint32_t i : list) {
      if (run.submittedIdentity[i] != run.submittedIdentity[list.front()]) return false;
      files.push_back(run.submittedFileOf(i));
    }
    std::sort(files.begin(), files.end());
    return std::adjacent_find(files.begin(), files.end()) == files.end();
  };
  const auto standIn = [&](const ClaimList& copies) {
    for (const std::uint32_t i : copies)
      if (run.submittedClaims[i]->gsControl || run.submittedClaims[i]->stControl) return i;
    return copies.front();
  };
  // Lists and texts reused from claim to claim.
  ClaimList pcnCandidates, icnCandidates, all, unused, left, narrowed;
  std::string ownedKey, patientDateKey;
  for (AnalysisClaim& ref : run.claims) {
    const RemitClaim& claim = *ref.remit;
    const std::string_view dos = claimDateOfService(claim);
    byPcn.find(lookupKey(ref.pcn, ownedKey), pcnCandidates);
    // ICN candidates only count when no PCN candidate exists.
    icnCandidates.clear();
    if (pcnCandidates.empty() && !byIcn.empty())
      byIcn.find(lookupKey(claim.payerClaimControl(), ownedKey), icnCandidates);
    const auto chargeMatches = [&](std::uint32_t i) { return run.submittedClaims[i]->charge == claim.charge; };

    std::optional<std::uint32_t> chosen;
    if (pcnCandidates.size() == 1) {
      chosen = pcnCandidates.front();
    } else if (pcnCandidates.size() > 1) {
      left = pcnCandidates;
      if (!dos.empty()) {
        narrowed.clear();
        for (const std::uint32_t i : left) {
          const std::string_view date = run.submittedClaims[i]->serviceDate;
          if (date.empty() || date == dos) narrowed.push_back(i);
        }
        if (!narrowed.empty()) left.swap(narrowed);
      }
      narrowed.clear();
      for (const std::uint32_t i : left)
        if (chargeMatches(i)) narrowed.push_back(i);
      if (narrowed.size() == 1) left.swap(narrowed);
      chosen = oneClaim(left) ? standIn(left) : left.front();
      if (left.size() > 1 && !oneClaim(left)) ++summary.multipleCandidates;
    } else if (!icnCandidates.empty()) {
      chosen = oneClaim(icnCandidates) ? standIn(icnCandidates) : icnCandidates.front();
      if (icnCandidates.size() > 1 && !oneClaim(icnCandidates)) ++summary.multipleCandidates;
    } else if (!dos.empty()) {
      patientDateKey.assign(ref.patientKey);
      patientDateKey += '|';
      patientDateKey += dos;
      patientDateIndex().find(patientDateKey, all);
      // A claim another copy of which was used counts as used.
      unused.clear();
      for (const std::uint32_t i : all)
        if (!run.submittedUsed[i] && !identityUsed[run.submittedIdentity[i]]) unused.push_back(i);
      const ClaimList& candidates = unused.empty() ? all : unused;
      if (candidates.size() == 1) {
        chosen = candidates.front();
        ++summary.lowConfidence;
      } else if (oneClaim(candidates)) {
        chosen = standIn(candidates);
        ++summary.lowConfidence;
      } else if (candidates.size() > 1) {
        narrowed.clear();
        for (const std::uint32_t i : candidates)
          if (chargeMatches(i)) narrowed.push_back(i);
        if (narrowed.size() == 1 || oneClaim(narrowed)) {
          chosen = narrowed.size() == 1 ? narrowed.front() : standIn(narrowed);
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
    identityUsed[run.submittedIdentity[*chosen]] = 1;
    for (const std::uint32_t i : pcnCandidates) {
      run.submittedUsed[i] = 1;
      identityUsed[run.submittedIdentity[i]] = 1;
    }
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
  // The billed code is compared with the submitted line's code of the same
  // code set (its revenue code for a code billed under NU, its drug code for
  // one under N4); modifiers belong to procedure codes only.
  const auto sameCode = [&](std::size_t i) {
    return !line.billedCode.empty() && submittedCodeIn(lines[i], line.billedSet) == line.billedCode;
  };
  const auto sameModifiers = [&](const std::vector<std::string>& modifiers) {
    return line.billedSet != CodeSet::Procedure ||
           std::equal(modifiers.begin(), modifiers.end(), line.billedModifiers.begin(), line.billedModifiers.end());
  };
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (eligible(i) && sameCode(i) && sameModifiers(lines[i].modifiers)) return take(i);
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (eligible(i) && sameCode(i)) return take(i);
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (eligible(i) && lines[i].charge == line.charge) return take(i);
  return nullptr;
}

}  // namespace qv
