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

  // A claim's number and date, and its patient, as texts made over and again
  // without allocating. The patient is the whole first name, not its initial:
  // two children of one account seen on one day share a last name and may
  // share an initial.
  std::string number, patient, key;
  const auto readNumber = [&](std::uint32_t i) -> const std::string& {
    const SubmittedClaim& claim = *run.submittedClaims[i];
    number.clear();
    appendKeyText(number, claim.pcn);
    if (!number.empty()) number.append("\x1F").append(claim.serviceDate);
    return number;
  };
  const auto readPatient = [&](std::uint32_t i) -> const std::string& {
    const SubmittedClaim& claim = *run.submittedClaims[i];
    patient.clear();
    appendKeyText(patient, claim.patient.last);
    patient += '|';
    appendKeyText(patient, claim.patient.first);
    return patient;
  };
  const auto hashOf = [](std::string_view text) { return static_cast<std::uint64_t>(std::hash<std::string_view>()(text)); };
  const auto newIdentity = [&] {
    run.identityFirst.push_back(kNone);
    return static_cast<std::uint32_t>(run.identityFirst.size() - 1);
  };

  // Numbered claims by number and date: the hashes sorted, so that copies meet
  // without a table of texts. Most numbers stand once with their date, and
  // those claims are told apart without reading their patients.
  using Hashed = std::pair<std::uint64_t, std::uint32_t>;  // a key's hash, the claim
  std::vector<Hashed> hashed;
  std::vector<std::uint32_t> unnumbered;
  hashed.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::string& text = readNumber(i);
    if (text.empty()) unnumbered.push_back(i);
    else hashed.emplace_back(hashOf(text), i);
  }
  std::sort(hashed.begin(), hashed.end());
  // The claims of one hash: by their number and date as read (two keys may
  // share a hash by chance), then by patient. Those naming no patient are the
  // one claim of their number and date that names one, when only one does;
  // else one claim among themselves.
  struct Met {
    std::string number;
    std::string patient;
    std::uint32_t identity;
  };
  std::vector<Met> met;
  std::vector<std::uint32_t> nameless;
  for (std::size_t a = 0; a < hashed.size();) {
    std::size_t b = a + 1;
    while (b < hashed.size() && hashed[b].first == hashed[a].first) ++b;
    if (b == a + 1) {
      run.submittedIdentity[hashed[a].second] = newIdentity();
      a = b;
      continue;
    }
    met.clear();
    nameless.clear();
    for (std::size_t k = a; k < b; ++k) {
      const std::uint32_t i = hashed[k].second;
      readNumber(i);
      if (readPatient(i) == "|") {
        nameless.push_back(i);
        continue;
      }
      const auto same = std::find_if(met.begin(), met.end(), [&](const Met& m) { return m.number == number && m.patient == patient; });
      if (same != met.end()) {
        run.submittedIdentity[i] = same->identity;
      } else {
        met.push_back({number, patient, newIdentity()});
        run.submittedIdentity[i] = met.back().identity;
      }
    }
    for (const std::uint32_t i : nameless) {
      readNumber(i);
      std::uint32_t known = kNone;
      bool several = false;
      for (const Met& m : met)
        if (m.number == number && m.patient != "|") {
          several = several || (known != kNone && known != m.identity);
          known = m.identity;
        }
      if (known == kNone || several) {
        // One claim with the others of its number and date that name no patient.
        const auto same = std::find_if(met.begin(), met.end(), [&](const Met& m) { return m.number == number && m.patient == "|"; });
        if (same != met.end()) {
          known = same->identity;
        } else {
          met.push_back({number, "|", newIdentity()});
          known = met.back().identity;
        }
      }
      run.submittedIdentity[i] = known;
    }
    a = b;
  }

  if (!unnumbered.empty()) {
    // Claims without a number: the one numbered claim of their patient and
    // date, else one claim among themselves. Few exports lack the number, so
    // the numbered claims' patients are read only then.
    const auto patientKey = [&](std::uint32_t i) -> const std::string& {
      key.assign(readPatient(i)).append("\x1F").append(run.submittedClaims[i]->serviceDate);
      return key;
    };
    std::vector<Hashed> byPatient;
    for (std::uint32_t i = 0; i < count; ++i)
      if (run.submittedIdentity[i] != kNone && readPatient(i) != "|") byPatient.emplace_back(hashOf(patientKey(i)), i);
    std::sort(byPatient.begin(), byPatient.end());
    TextTable<std::uint32_t> own;  // the patients and dates of the claims without a number
    TextArena keys;
    for (const std::uint32_t i : unnumbered) {
      const std::string wanted = patientKey(i);
      std::uint32_t known = kNone;
      bool several = false;
      if (patient != "|") {
        const std::uint64_t hash = hashOf(wanted);
        for (auto it = std::lower_bound(byPatient.begin(), byPatient.end(), Hashed{hash, 0});
             it != byPatient.end() && it->first == hash; ++it) {
          if (patientKey(it->second) != wanted) continue;
          const std::uint32_t identity = run.submittedIdentity[it->second];
          several = several || (known != kNone && known != identity);
          known = identity;
        }
      }
      if (known == kNone || several) {
        const auto [identity, added] = own.insert(wanted, 0);
        if (added) {
          own.entries().back().key = keys.add(wanted);  // a copy that outlives `wanted`
          *identity = newIdentity();
        }
        known = *identity;
      }
      run.submittedIdentity[i] = known;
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
