// Which claim each submitted claim is. A practice loads its 837 batch and its
// practice system's export of the same month, sends a claim again after a
// rejection, replaces a claim (frequency 7) or voids it (frequency 8): each
// time the same claim stands more than once among the submission files. Those
// that share a claim number (CLM01), or without one the same patient and date
// of service, are one claim, which the never-paid walk and the totals count
// once.
#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "helpers.h"
#include "pipeline.h"
#include "text_arena.h"
#include "text_table.h"

namespace qv {

namespace {

// The patient and date of service of a claim, as claims without a number are known.
std::string patientDateKey(const SubmittedClaim& claim) {
  return makePatientKey(claim.patient.last, claim.patient.first) + "|" + claim.serviceDate;
}

}  // namespace

void identifySubmittedClaims(AnalysisRun& run) {
  const auto count = static_cast<std::uint32_t>(run.submittedClaims.size());
  run.submittedIdentity.assign(count, AnalysisRun::kNoClaim);
  run.identityNext.assign(count, AnalysisRun::kNoClaim);
  run.identityFirst.clear();
  if (count == 0) return;

  TextArena keys;  // the keys that are not the records' own texts
  TextTable<std::uint32_t> byNumber(count);
  const auto identityOf = [&](TextTable<std::uint32_t>& table, std::string_view key) {
    const auto [identity, added] = table.insert(key, static_cast<std::uint32_t>(run.identityFirst.size()));
    if (added) run.identityFirst.push_back(AnalysisRun::kNoClaim);
    return *identity;
  };
  bool anyWithoutNumber = false;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::string_view pcn = run.submittedClaims[i]->pcn;
    const std::string_view key = isTrimmedUpper(pcn) ? pcn : keys.add(trimmedUpper(pcn));
    if (key.empty()) anyWithoutNumber = true;
    else run.submittedIdentity[i] = identityOf(byNumber, key);
  }
  if (anyWithoutNumber) {
    // A claim without a number is the numbered claim of its patient and date
    // of service when exactly one such claim exists; else the claims without a
    // number of that patient and date are one claim among themselves.
    constexpr std::uint32_t kSeveral = AnalysisRun::kNoClaim;
    TextTable<std::uint32_t> numbered;
    for (std::uint32_t i = 0; i < count; ++i) {
      if (run.submittedIdentity[i] == AnalysisRun::kNoClaim) continue;
      const auto [identity, added] = numbered.insert(keys.add(patientDateKey(*run.submittedClaims[i])), run.submittedIdentity[i]);
      if (!added && *identity != run.submittedIdentity[i]) *identity = kSeveral;
    }
    TextTable<std::uint32_t> unnumbered;
    for (std::uint32_t i = 0; i < count; ++i) {
      if (run.submittedIdentity[i] != AnalysisRun::kNoClaim) continue;
      const std::string_view key = keys.add(patientDateKey(*run.submittedClaims[i]));
      const std::uint32_t* known = numbered.find(key);
      run.submittedIdentity[i] = known && *known != kSeveral ? *known : identityOf(unnumbered, key);
    }
  }

  run.result.submittedClaims = static_cast<std::int64_t>(run.identityFirst.size());

  // Chain each identity's claims in submission order.
  std::vector<std::uint32_t> last(run.identityFirst.size(), AnalysisRun::kNoClaim);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t identity = run.submittedIdentity[i];
    if (last[identity] == AnalysisRun::kNoClaim) run.identityFirst[identity] = i;
    else run.identityNext[last[identity]] = i;
    last[identity] = i;
  }

  // The claims that stand more than once, by the files they stand in.
  std::map<std::vector<std::uint32_t>, std::size_t> entryOf;  // files -> position in claimCopies
  std::vector<std::uint32_t> files;
  for (std::uint32_t identity = 0; identity < run.identityFirst.size(); ++identity) {
    const std::uint32_t first = run.identityFirst[identity];
    if (run.identityNext[first] == AnalysisRun::kNoClaim) continue;
    files.clear();
    bool replaced = false, voided = false;
    for (std::uint32_t i = first; i != AnalysisRun::kNoClaim; i = run.identityNext[i]) {
      const std::uint32_t file = run.submittedFileOf(i);
      if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
      replaced = replaced || run.submittedClaims[i]->frequency == "7";
      voided = voided || run.submittedClaims[i]->frequency == "8";
    }
    std::sort(files.begin(), files.end());
    auto& copies = run.result.claimCopies;
    const auto [entry, added] = entryOf.try_emplace(files, copies.size());
    if (added) {
      ClaimCopies& made = copies.emplace_back();
      for (const std::uint32_t file : files) made.files.push_back(run.submissions[file]->name);
    }
    ClaimCopies& c = copies[entry->second];
    ++c.claims;
    c.replaced += replaced ? 1 : 0;
    c.voided += voided ? 1 : 0;
  }
}

}  // namespace qv
