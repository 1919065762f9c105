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

#include "../ingest/js_compat.h"
#include "helpers.h"
#include "pipeline.h"
#include "text_arena.h"
#include "text_table.h"

namespace qv {

namespace {

constexpr std::uint32_t kNone = AnalysisRun::kNoClaim;

// Appends the text trimmed and in upper case, as claims are compared: ASCII in
// place, other text as JavaScript upper-cases it.
void appendKeyText(std::string& out, std::string_view text) {
  text = jsTrim(text);
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) {
      out += jsToUpper(text);
      return;
    }
  for (const char c : text) out += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

void identifySubmittedClaims(AnalysisRun& run) {
  const auto count = static_cast<std::uint32_t>(run.submittedClaims.size());
  run.submittedIdentity.assign(count, kNone);
  run.identityNext.assign(count, kNone);
  run.identityFirst.clear();
  if (count == 0) return;

  // The keys, in texts made over and again without allocating: a claim's
  // number and date ("N", number, date), its patient and date ("P", patient,
  // date), and the two together.
  std::string number, patient, key;
  const auto read = [&](std::uint32_t i) -> std::string_view {
    const SubmittedClaim& claim = *run.submittedClaims[i];
    number.clear();
    appendKeyText(number, claim.pcn);
    // The whole first name, not its initial: two children of one account seen
    // on one day share a last name and may share an initial.
    patient.clear();
    appendKeyText(patient, claim.patient.last);
    patient += '|';
    appendKeyText(patient, claim.patient.first);
    return claim.serviceDate;
  };
  const auto numberKey = [&](std::string_view date) -> std::string_view {
    key.assign("N\x1F").append(number).append("\x1F").append(date);
    return key;
  };
  const auto patientKey = [&](std::string_view date) -> std::string_view {
    key.assign("P\x1F").append(patient).append("\x1F").append(date);
    return key;
  };

  TextArena keys;
  TextTable<std::uint32_t> identities;  // the keys of claims that lack a number or a patient
  const auto identityOf = [&](std::string_view k) {
    const auto [identity, added] = identities.insert(k, static_cast<std::uint32_t>(run.identityFirst.size()));
    if (!added) return *identity;
    // The table keeps the key: a copy that outlives the text it was made in.
    identities.entries().back().key = keys.add(k);
    run.identityFirst.push_back(kNone);
    return *identity;
  };

  // Numbered claims that name their patient: by number, date and patient. The
  // keys' hashes are sorted, so that copies meet without a table of texts;
  // claims whose hashes meet are compared by their keys, as two keys may
  // share a hash by chance. The hashes of each claim's number and date and of
  // its patient and date are kept for the claims that lack one of the two.
  using Hashed = std::pair<std::uint64_t, std::uint32_t>;  // a key's hash, the claim
  const auto hashOf = [](std::string_view text) { return static_cast<std::uint64_t>(std::hash<std::string_view>()(text)); };
  std::vector<std::uint32_t> without;  // the others, few: they join these after
  std::vector<Hashed> hashed, byNumber, byPatient;
  hashed.reserve(count);
  byNumber.reserve(count);
  byPatient.reserve(count);
  const auto fullKey = [&](std::string_view date) -> const std::string& {
    numberKey(date);
    key.append("\x1F").append(patient);
    return key;
  };
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::string_view date = read(i);
    if (number.empty() || patient == "|") {
      without.push_back(i);
      continue;
    }
    byNumber.emplace_back(hashOf(numberKey(date)), i);
    byPatient.emplace_back(hashOf(patientKey(date)), i);
    hashed.emplace_back(hashOf(fullKey(date)), i);
  }
  const auto newIdentity = [&] {
    run.identityFirst.push_back(kNone);
    return static_cast<std::uint32_t>(run.identityFirst.size() - 1);
  };
  std::sort(hashed.begin(), hashed.end());
  std::vector<std::pair<std::string, std::uint32_t>> met;  // the keys of one hash, each with its identity
  for (std::size_t a = 0; a < hashed.size();) {
    std::size_t b = a + 1;
    while (b < hashed.size() && hashed[b].first == hashed[a].first) ++b;
    if (b == a + 1) {
      run.submittedIdentity[hashed[a].second] = newIdentity();
    } else {
      met.clear();
      for (std::size_t k = a; k < b; ++k) {
        const std::uint32_t i = hashed[k].second;
        const std::string& text = fullKey(read(i));
        const auto same = std::find_if(met.begin(), met.end(), [&](const auto& m) { return m.first == text; });
        run.submittedIdentity[i] = same != met.end() ? same->second : met.emplace_back(text, newIdentity()).second;
      }
    }
    a = b;
  }

  if (!without.empty()) {
    // The one identity among the numbered claims whose key (made by `keyOf`
    // from a claim read) is `wanted`; kNone when none or several have it.
    std::sort(byNumber.begin(), byNumber.end());
    std::sort(byPatient.begin(), byPatient.end());
    const auto unique = [&](const std::vector<Hashed>& index, const std::string& wanted, auto keyOf) {
      const std::string text = wanted;
      const std::uint64_t hash = hashOf(text);
      std::uint32_t found = kNone;
      for (auto it = std::lower_bound(index.begin(), index.end(), Hashed{hash, 0}); it != index.end() && it->first == hash;
           ++it) {
        if (keyOf(read(it->second)) != text) continue;
        const std::uint32_t identity = run.submittedIdentity[it->second];
        if (found != kNone && found != identity) return kNone;
        found = identity;
      }
      return found;
    };
    for (const std::uint32_t i : without) {
      const std::string_view date = read(i);
      std::uint32_t known = kNone;
      if (!number.empty()) {
        // Numbered, naming no patient: the one claim of its number and date,
        // else one claim among those like it.
        known = unique(byNumber, std::string(numberKey(date)), numberKey);
        numberKey(read(i));
      } else if (patient != "|") {
        // Without a number: the one numbered claim of its patient and date,
        // else one claim among those like it.
        known = unique(byPatient, std::string(patientKey(date)), patientKey);
        patientKey(read(i));
      } else {
        patientKey(date);
      }
      run.submittedIdentity[i] = known != kNone ? known : identityOf(key);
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
  // Walked in the order of their first claims, as the files list them.
  for (std::uint32_t first = 0; first < count; ++first) {
    if (run.identityFirst[run.submittedIdentity[first]] != first) continue;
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
