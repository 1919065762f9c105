// Submitted claims that no remittance answered: ghost A/R (no 835 seen) and
// front-end rejects (turned away before adjudication by a 277CA or 999), with
// the timely-filing proof that an acknowledgement gives to CO-29 denials.
#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ack_link.h"
#include "classify.h"
#include "helpers.h"
#include "pipeline.h"

namespace qv {

namespace {

// Each line's procedure and modifiers joined with "-", the lines joined with ", ".
std::string submittedProcedures(const SubmittedClaim& claim) {
  std::string out;
  for (const SubmittedLine& line : claim.lines) {
    if (!out.empty()) out += ", ";
    out += line.procedure;
    for (const std::string& modifier : line.modifiers) out += "-" + modifier;
  }
  return out;
}

// The sum of the lines' expected amounts, each for the line's units; none as
// soon as one line has none.
std::optional<Cents> expectedSum(const AnalysisRun& run, const SubmittedClaim& claim) {
  Cents sum = 0;
  std::vector<std::string_view> modifiers;
  for (const SubmittedLine& line : claim.lines) {
    const std::string_view date = line.serviceDate.empty() ? std::string_view(claim.serviceDate) : line.serviceDate;
    modifiers.assign(line.modifiers.begin(), line.modifiers.end());
    const auto expected = lookupExpected(run, claim.payerName, "", line.procedure, modifiers, line.charge, date,
                                         unitsOf(line.units).value_or(1));
    if (!expected) return std::nullopt;
    sum += expected->cents;
  }
  return sum;
}

bool isRejected(const AckLink* link) noexcept {
  if (!link) return false;
  if (link->claim) return link->claim->level == AckLevel::Rejected;
  return link->batch && link->batch->rejected;
}

std::string ghostReason(const AckLink* link, std::int64_t age, const std::string& deadline, bool proofInTime,
                        bool pastFiling) {
  const std::string submitted = std::to_string(age);
  if (proofInTime) {
    const std::string& accepted = link->firstAcceptedDate;
    const std::string status =
        link->claim ? (link->claim->level == AckLevel::Accepted ? "accepted into adjudication" : "received") +
                          std::string(" on ") + accepted + " (277CA " + link->claim->category + ")"
                    : "acknowledged on " + accepted;
    if (pastFiling)
      return "Submitted " + submitted + " days ago, no 835 loaded. Timely filing passed on " + deadline +
             ", but the payer " + status +
             " \u2014 inside the filing limit. Keep the 277CA as proof and dispute any CO-29 denial.";
    return "Submitted " + submitted + " days ago, no 835 loaded. The payer " + status +
           ", so it is in adjudication: request status (276/277) or call the payer before timely filing closes on " +
           deadline + ".";
  }
  if (link && link->batch && !link->batch->rejected) {
    const std::string& date = link->batch->ackDate;
    return "Follow-up lead: submitted " + submitted +
           " days ago with no matching 835. The clearinghouse accepted the 837 batch on " +
           (date.empty() ? std::string("?") : date) + " (999 " + link->batch->result +
           "), but no payer 277CA acceptance is loaded \u2014 check that the claim reached the payer" +
           (deadline.empty() ? std::string() : " before " + deadline) + ".";
  }
  if (pastFiling)
    return "Follow-up lead: submitted " + submitted +
           " days ago with no matching 835 loaded. Timely filing passed on " + deadline +
           " \u2014 load the clearinghouse 999/277CA files to check for acceptance proof before appealing.";
  return "Follow-up lead: submitted " + submitted +
         " days ago with no matching 835 loaded. Load the clearinghouse 277CA to confirm the payer accepted it before "
         "timely filing closes" +
         (deadline.empty() ? std::string() : " on " + deadline) + ".";
}

// One claim as the never-paid walk sees it: the submitted claim that stands for
// all that were sent of it, and its acknowledgement. None when a void took it
// back or a remittance answered any of them.
struct StandingClaim {
  std::uint32_t claim = 0;
  const AckLink* link = nullptr;
  bool resent = false;  // another of its claims was sent before it
};

// True when claim `a` was sent after claim `b`: both dated and `a` later.
bool sentAfter(const SubmittedClaim& a, const SubmittedClaim& b) {
  return !a.submittedDate.empty() && !b.submittedDate.empty() && a.submittedDate > b.submittedDate;
}

// True when claim `a` was sent no earlier than claim `b` (a missing date
// tells nothing, and counts as no earlier).
bool sentNoEarlier(const SubmittedClaim& a, const SubmittedClaim& b) {
  return !sentAfter(b, a);
}

std::optional<StandingClaim> standingClaim(const AnalysisRun& run, std::uint32_t first) {
  const auto& claims = run.submittedClaims;
  const auto members = [&](auto visit) {
    for (std::uint32_t i = first; i != AnalysisRun::kNoClaim; i = run.identityNext[i]) visit(i);
  };
  bool answered = false;
  std::optional<std::uint32_t> lastVoid;
  members([&](std::uint32_t i) {
    if (run.submittedUsed[i]) answered = true;
    if (claims[i]->frequency == "8" && (!lastVoid || sentNoEarlier(*claims[i], *claims[*lastVoid]))) lastVoid = i;
  });
  if (answered) return std::nullopt;

  // The claim that stands: the latest replacement (frequency 7); else the
  // latest claim sent, an 837's before a practice export's of the same date;
  // a void, unless a claim was sent after it, takes the claim away.
  std::optional<std::uint32_t> replacement, latest;
  const auto fromX12 = [&](std::uint32_t i) { return claims[i]->gsControl || claims[i]->stControl; };
  members([&](std::uint32_t i) {
    const SubmittedClaim& c = *claims[i];
    if (c.frequency == "8") return;
    if (lastVoid && !sentAfter(c, *claims[*lastVoid])) return;
    if (c.frequency == "7" && (!replacement || sentNoEarlier(c, *claims[*replacement]))) replacement = i;
    if (!latest || sentAfter(c, *claims[*latest]) || (!sentAfter(*claims[*latest], c) && fromX12(i) && !fromX12(*latest)))
      latest = i;
  });
  if (!replacement && !latest) return std::nullopt;
  StandingClaim standing{replacement ? *replacement : *latest, nullptr};

  // Its acknowledgement: its own, else that of a copy of it (the same charge)
  // sent no later than it; a practice export's copy has no envelope numbers
  // for a 999 to name, and the acknowledgement of an 837 covers it.
  const auto linkOf = [&](std::uint32_t i) -> const AckLink* {
    const auto hit = run.ackLinks.find(claims[i]->id);
    return hit == run.ackLinks.end() ? nullptr : &hit->second;
  };
  standing.link = linkOf(standing.claim);
  const SubmittedClaim& stands = *claims[standing.claim];
  members([&](std::uint32_t i) { standing.resent = standing.resent || sentAfter(stands, *claims[i]); });
  if (!standing.link)
    members([&](std::uint32_t i) {
      if (standing.link || i == standing.claim || claims[i]->frequency == "8") return;
      if (claims[i]->charge == stands.charge && !sentAfter(*claims[i], stands)) standing.link = linkOf(i);
    });
  return standing;
}

}  // namespace

void addNeverPaidItems(AnalysisRun& run) {
  run.ackLinks = linkAcks(run.submittedClaims, run.options.acks);
  AnalysisSummary& summary = run.result.summary;
  TextArena& texts = run.result.texts;

  // One claim once, however often it was sent: walked at its first submitted claim.
  for (std::uint32_t first = 0; first < run.submittedClaims.size(); ++first) {
    if (run.identityFirst[run.submittedIdentity[first]] != first) continue;
    const std::optional<StandingClaim> standing = standingClaim(run, first);
    if (!standing) continue;
    const SubmittedClaim& claim = *run.submittedClaims[standing->claim];
    const AckLink* link = standing->link;
    // A payer's rejection dated before the claim was sent again is no answer
    // to that sending: the claim was corrected and sent after it.
    const bool sentAfterRejection = standing->resent && link && link->claim && !link->claim->statusDate.empty() &&
                                    link->claim->statusDate < claim.submittedDate;
    const bool rejected = isRejected(link) && !sentAfterRejection;

    const std::string& start = claim.submittedDate.empty() ? claim.serviceDate : claim.submittedDate;
    if (start.empty() && !rejected) continue;
    const std::int64_t age = start.empty() ? 0 : daysBetween(start, run.today);
    if (age < run.options.ghostDays && !rejected) continue;

    const DeadlineRule& rule = pickDeadlineRule(claim.payerName, "", run.rules);
    std::string deadline;
    std::optional<std::int64_t> daysLeft;
    if (!claim.serviceDate.empty()) {
      deadline = addDays(claim.serviceDate, rule.timelyFilingDays);
      daysLeft = daysBetween(run.today, deadline);
    }
    const bool pastFiling = daysLeft && *daysLeft < 0;

    const std::optional<Cents> expected = expectedSum(run, claim);
    const Cents amount = expected ? *expected : claim.charge;
    const std::string firstAccepted = link ? link->firstAcceptedDate : std::string();
    const bool proofInTime = !firstAccepted.empty() && !deadline.empty() && firstAccepted <= deadline;
    const bool lost = pastFiling && !proofInTime;
    const double factor = urgencyFactor(daysLeft);

    RecoveryItem item;
    item.payer = !claim.payerName.empty()                                 ? std::string_view(claim.payerName)
                 : link && link->claim && !link->claim->payerName.empty() ? texts.add(link->claim->payerName)
                                                                          : std::string_view("Unknown payer");
    item.pcn = claim.pcn;
    item.patientKey = texts.add(makePatientKey(claim.patient.last, claim.patient.first));
    item.procedure = texts.add(submittedProcedures(claim));
    item.serviceDate = claim.serviceDate;
    item.billed = claim.charge;
    item.paid = 0;
    item.expected = expected;
    item.deadline = texts.add(deadline);
    item.daysLeft = daysLeft;
    item.recoverable = lost ? 0 : amount;
    item.submittedId = claim.id;
    item.ruleLabel = run.sharedText(rule.label + " timely filing");
    item.evidenceTier = EvidenceTier::EraCode;
    if (lost) summary.expiredAmount += amount;

    if (rejected) {
      ++summary.frontEndRejects;
      item.id = texts.join({"reject:", claim.id});
      item.type = RecoveryItemType::FrontEndReject;
      item.appealability = lost ? 0.15 : 1;
      item.urgency = lost ? factor : std::max(factor, 1.5);
      item.score = static_cast<double>(item.recoverable) * item.urgency;
      item.expired = pastFiling;
      const std::string_view code = texts.add(ackCodeLabel(*link));
      item.codes = texts.addList(std::span(&code, 1));
      std::string reason =
          ackRejectionText(*link) + ". The payer has no claim on file, so no 835 will come. Correct and resubmit";
      if (!deadline.empty())
        reason += lost ? " \u2014 timely filing passed on " + deadline : " before timely filing closes on " + deadline;
      reason += ".";
      item.reason = texts.add(reason);
    } else {
      ++summary.ghostCount;
      summary.ghostAmount += claim.charge;
      const bool provenLate = proofInTime && pastFiling;
      item.id = texts.join({"ghost:", claim.id});
      item.type = RecoveryItemType::GhostAr;
      item.appealability = lost ? 0.15 : provenLate ? 0.7 : 1;
      item.expired = lost;
      item.urgency = factor;
      item.score = static_cast<double>(item.recoverable) * (provenLate ? 0.7 : 1) *
                   (provenLate ? std::max(factor, 1.0) : factor);
      std::vector<std::string_view> codes{"NO-835"};
      if (link) codes.push_back(texts.add(ackCodeLabel(*link)));
      item.codes = texts.addList(codes);
      item.reason = texts.add(ghostReason(link, age, deadline, proofInTime, pastFiling));
    }
    run.result.items.push_back(std::move(item));
  }
}

void addTimelyFilingProof(AnalysisRun& run) {
  if (run.ackLinks.empty()) return;
  TextArena& texts = run.result.texts;
  for (RecoveryItem& item : run.result.items) {
    if (!item.submittedId) continue;
    const bool citesTimelyFiling = std::any_of(item.codes.begin(), item.codes.end(), [](std::string_view code) {
      return code == "CO-29" || code == "OA-29" || code == "PI-29";
    });
    if (!citesTimelyFiling) continue;
    const auto hit = run.ackLinks.find(std::string(*item.submittedId));
    if (hit == run.ackLinks.end() || hit->second.firstAcceptedDate.empty()) continue;
    const AckLink& link = hit->second;
    const std::string code = ackCodeLabel(link);
    if (std::find(item.codes.begin(), item.codes.end(), code) == item.codes.end()) {
      std::vector<std::string_view> codes(item.codes.begin(), item.codes.end());
      codes.push_back(texts.add(code));
      item.codes = texts.addList(codes);
    }
    const bool accepted = link.claim && link.claim->level == AckLevel::Accepted;
    item.reason = texts.join({item.reason, " Timely-filing proof: the 277CA shows the claim ",
                              accepted ? "accepted" : "received", " on ", link.firstAcceptedDate,
                              " \u2014 attach it to the appeal."});
    item.appealability = std::max(item.appealability, 0.85);
    item.score = static_cast<double>(item.recoverable) * item.appealability * item.urgency;
  }
}

}  // namespace qv
