// Which claim each submitted claim is. A practice loads its 837 batch and its
// practice system's export of the same month, sends a claim again after a
// rejection, replaces a claim (frequency 7) or voids it (frequency 8): each
// time the same claim stands more than once among the submission files. Those
// that share a claim number (CLM01), date of service and patient, or without a
// number the same patient and date of service, are one claim, which the
// never-paid walk and the totals count once. The date and the patient keep
// apart the visits of a practice that numbers claims by the patient's account;
// a copy that names no patient is the claim of its number and date when only
// one patient has such a claim.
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

constexpr std::uint32_t kNone = AnalysisRun::kNoClaim;
constexpr std::uint32_t kSeveral = AnalysisRun::kNoClaim - 1;  // more than one claim has the key

// Texts filed to the one identity they name, or to kSeveral when they name more.
class UniqueIndex {
 public:
  void add(std::string_view key, std::uint32_t identity) {
    const auto [known, added] = table_.insert(key, identity);
    if (!added && *known != identity) *known = kSeveral;
  }
  // The one identity under `key`; kNone when there is none or several.
  std::uint32_t find(std::string_view key) const {
    const std::uint32_t* known = table_.find(key);
    return known && *known != kSeveral ? *known : kNone;
  }

 private:
  TextTable<std::uint32_t> table_;
};

}  // namespace

void identifySubmittedClaims(AnalysisRun& run) {
  const auto count = static_cast<std::uint32_t>(run.submittedClaims.size());
  run.submittedIdentity.assign(count, kNone);
  run.identityNext.assign(count, kNone);
  run.identityFirst.clear();
  if (count == 0) return;

  TextArena keys;
  TextTable<std::uint32_t> identities(count);
  const auto identityOf = [&](std::string_view key) {
    const auto [identity, added] = identities.insert(key, static_cast<std::uint32_t>(run.identityFirst.size()));
    if (added) run.identityFirst.push_back(kNone);
    return *identity;
  };
  // Each claim's number and date ("N", number, date) and patient and date
  // ("P", patient, date), as keys; the number empty for a claim without one.
  std::vector<std::string_view> numberKeys(count), patientKeys(count);
  std::vector<char> namesPatient(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const SubmittedClaim& claim = *run.submittedClaims[i];
    const std::string number = trimmedUpper(claim.pcn);
    // The whole first name, not its initial: two children of one account seen
    // on one day share a last name and may share an initial.
    const std::string patient = trimmedUpper(claim.patient.last) + "|" + trimmedUpper(claim.patient.first);
    namesPatient[i] = patient != "|";
    if (!number.empty()) numberKeys[i] = keys.join({"N\x1F", number, "\x1F", claim.serviceDate});
    patientKeys[i] = keys.join({"P\x1F", patient, "\x1F", claim.serviceDate});
  }

  // Numbered claims that name their patient: by number, date and patient.
  UniqueIndex byNumber, byPatient;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (numberKeys[i].empty() || !namesPatient[i]) continue;
    run.submittedIdentity[i] = identityOf(keys.join({numberKeys[i], "\x1F", patientKeys[i]}));
    byNumber.add(numberKeys[i], run.submittedIdentity[i]);
    byPatient.add(patientKeys[i], run.submittedIdentity[i]);
  }
  // Numbered claims that name no patient: the one claim of their number and
  // date, else one claim among themselves.
  for (std::uint32_t i = 0; i < count; ++i) {
    if (numberKeys[i].empty() || namesPatient[i]) continue;
    const std::uint32_t known = byNumber.find(numberKeys[i]);
    run.submittedIdentity[i] = known != kNone ? known : identityOf(numberKeys[i]);
  }
  // Claims without a number: the one numbered claim of their patient and
  // date, else one claim among themselves.
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!numberKeys[i].empty()) continue;
    const std::uint32_t known = namesPatient[i] ? byPatient.find(patientKeys[i]) : kNone;
    run.submittedIdentity[i] = known != kNone ? known : identityOf(patientKeys[i]);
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
