// Never-paid submissions: ghost A/R and front-end rejects with their deadlines,
// amounts, weights and sentences, and timely-filing proof for CO-29 denials.
#include <gtest/gtest.h>

#include "analysis_fixtures.h"
#include "ingest/ack_records.h"

namespace qv {
namespace {

using test::subClaim;
using test::subLine;

SubmittedClaim claim(const char* pcn, const char* submitted, const char* service, Cents charge = 10000) {
  SubmittedClaim c = subClaim(pcn, charge, service, {subLine("99213", charge, service, "", {"25"})});
  c.submittedDate = submitted;
  c.payerName = "ACME";
  c.patient.last = "Doe";
  c.patient.first = "jane";
  return c;
}

AckClaim status(const char* pcn, const char* category, const char* code, const char* date, const char* entity = "PR") {
  AckClaim s;
  s.pcn = pcn;
  s.category = category;
  s.statusCode = code;
  s.entity = entity;
  s.level = ackLevelOf(category);
  s.statusDate = date;
  s.charge = std::nullopt;
  return s;
}

test::Ran run(std::vector<SubmittedClaim> claims, const std::vector<AckFile>& acks = {}, AnalysisOptions options = {},
              std::vector<test::RemitSpec> remits = {}) {
  for (const AckFile& f : acks) options.acks.push_back(&f);
  return test::run(remits, {test::submissionFile("s1", std::move(claims))}, options);
}

const RecoveryItem* item(const Analysis& a, const std::string& id) {
  for (const auto& i : a.items)
    if (i.id == id) return &i;
  return nullptr;
}

TEST(NeverPaid, GhostsFromTheAgeThresholdOn) {
  const auto a = run({claim("YOUNG", "2026-01-31", "2026-01-20"), claim("OLD", "2026-01-30", "2026-01-20"),
                      claim("NOSUB", "", "2026-01-20", 5000), claim("NODATES", "", "")});
  ASSERT_EQ(a.items.size(), 2u);
  const RecoveryItem* ghost = item(a, "ghost:s1:c1");
  ASSERT_NE(ghost, nullptr);
  EXPECT_EQ(ghost->type, RecoveryItemType::GhostAr);
  EXPECT_EQ(ghost->payer, "ACME");
  EXPECT_EQ(ghost->pcn, "OLD");
  EXPECT_EQ(ghost->patientKey, "DOE|J");
  EXPECT_EQ(ghost->procedure, "99213-25");
  EXPECT_EQ(ghost->serviceDate, "2026-01-20");
  EXPECT_EQ(ghost->billed, 10000);
  EXPECT_EQ(ghost->paid, 0);
  EXPECT_EQ(ghost->expected, std::nullopt);
  EXPECT_EQ(ghost->recoverable, 10000);
  EXPECT_EQ(ghost->appealability, 1);
  EXPECT_EQ(ghost->deadline, "2026-04-20");
  EXPECT_EQ(ghost->daysLeft, 50);
  EXPECT_FALSE(ghost->expired);
  EXPECT_EQ(ghost->score, 10000);
  EXPECT_EQ(test::strings(ghost->codes), std::vector<std::string>{"NO-835"});
  EXPECT_EQ(ghost->reason,
            "Follow-up lead: submitted 30 days ago with no matching 835 loaded. Load the clearinghouse 277CA to "
            "confirm the payer accepted it before timely filing closes on 2026-04-20.");
  EXPECT_EQ(ghost->ruleLabel, "Commercial default timely filing");
  EXPECT_EQ(ghost->submittedId, "s1:c1");
  EXPECT_FALSE(ghost->claimId || ghost->lineId() || ghost->paymentId);
  EXPECT_NE(item(a, "ghost:s1:c2"), nullptr);  // no submission date: the service date starts the age
  EXPECT_EQ(a.summary.ghostCount, 2);
  EXPECT_EQ(a.summary.ghostAmount, 15000);
  EXPECT_EQ(a.summary.expiredAmount, 0);
  // A payer with no remittance gets its own row.
  ASSERT_EQ(a.payers.size(), 1u);
  EXPECT_EQ(a.payers[0].recoverable, 15000);
}

TEST(NeverPaid, TimelyFilingDecidesWhatIsLost) {
  AckFile acks;
  acks.claims = {status("PROOF", "A2", "20", "2025-10-10"), status("LATE", "A2", "20", "2026-01-05")};
  const auto a = run({claim("PROOF", "2025-10-05", "2025-10-01", 20000),
                      claim("LOST", "2025-10-05", "2025-10-01", 30000),
                      claim("LATE", "2025-10-05", "2025-10-01", 40000)},
                     {acks});
  const RecoveryItem* proof = item(a, "ghost:s1:c0");
  ASSERT_NE(proof, nullptr);
  EXPECT_FALSE(proof->expired);
  EXPECT_EQ(proof->recoverable, 20000);
  EXPECT_EQ(proof->appealability, 0.7);
  EXPECT_EQ(proof->urgency, 0.1);
  EXPECT_EQ(proof->score, 20000 * 0.7);
  EXPECT_EQ(test::strings(proof->codes), (std::vector<std::string>{"NO-835", "277CA-A2:20"}));
  EXPECT_EQ(proof->reason,
            "Submitted 147 days ago, no 835 loaded. Timely filing passed on 2025-12-30, but the payer accepted into "
            "adjudication on 2025-10-10 (277CA A2) \u2014 inside the filing limit. Keep the 277CA as proof and "
            "dispute any CO-29 denial.");
  for (const char* id : {"ghost:s1:c1", "ghost:s1:c2"}) {  // no acknowledgement, or one after the deadline
    const RecoveryItem* lost = item(a, id);
    ASSERT_NE(lost, nullptr);
    EXPECT_TRUE(lost->expired) << id;
    EXPECT_EQ(lost->recoverable, 0) << id;
    EXPECT_EQ(lost->appealability, 0.15) << id;
    EXPECT_EQ(lost->score, 0) << id;
  }
  EXPECT_EQ(item(a, "ghost:s1:c1")->reason,
            "Follow-up lead: submitted 147 days ago with no matching 835 loaded. Timely filing passed on 2025-12-30 "
            "\u2014 load the clearinghouse 999/277CA files to check for acceptance proof before appealing.");
  EXPECT_EQ(a.summary.expiredAmount, 70000);
  EXPECT_EQ(a.summary.ghostAmount, 90000);

  // Inside the filing limit, an acceptance means adjudication is under way.
  AckFile received;
  received.claims = {status("OPEN", "A1", "19", "2026-01-25")};
  const auto open = run({claim("OPEN", "2026-01-20", "2026-01-20")}, {received});
  EXPECT_EQ(open.items[0].reason,
            "Submitted 40 days ago, no 835 loaded. The payer received on 2026-01-25 (277CA A1), so it is in "
            "adjudication: request status (276/277) or call the payer before timely filing closes on 2026-04-20.");
}

TEST(NeverPaid, RejectsBecomeItemsAtOnce) {
  AckFile acks;
  AckClaim rejected = status("R1", "A7", "21", "2026-02-03");
  rejected.messages = {"Also A7:562", "Missing subscriber ID"};
  acks.claims = {rejected, status("R2", "A6", "", "", "41")};
  AckBatch batch;
  batch.gsControl = "0099";
  batch.stControl = "7";
  batch.result = "R";
  batch.rejected = true;
  batch.ackDate = "2026-02-27";
  batch.errors = {"Segment has data element errors: CLM (segment 12)"};
  AckBatch accepted = batch;
  accepted.stControl = "8";
  accepted.result = "A";
  accepted.rejected = false;
  accepted.ackDate = "";
  acks.batches = {batch, accepted};

  SubmittedClaim byBatch = claim("B1", "2026-02-26", "2026-02-20", 18000);
  byBatch.gsControl = "99";
  byBatch.stControl = "0007";
  SubmittedClaim acceptedBatch = claim("B2", "2026-01-20", "2026-01-20");
  acceptedBatch.gsControl = "99";
  acceptedBatch.stControl = "8";
  SubmittedClaim noDates = claim("R2", "", "");
  noDates.payerName = "";
  const auto a = run({claim("R1", "2026-02-24", "2026-01-10", 17500), byBatch, noDates, acceptedBatch}, {acks});

  const RecoveryItem* payer = item(a, "reject:s1:c0");
  ASSERT_NE(payer, nullptr);
  EXPECT_EQ(payer->type, RecoveryItemType::FrontEndReject);
  EXPECT_EQ(test::strings(payer->codes), std::vector<std::string>{"277CA-A7:21"});
  EXPECT_EQ(payer->reason,
            "Rejected by the payer on 2026-02-03 (277CA A7:21) \u2014 Missing subscriber ID. The payer has no claim on "
            "file, so no 835 will come. Correct and resubmit before timely filing closes on 2026-04-10.");
  EXPECT_EQ(payer->recoverable, 17500);
  EXPECT_EQ(payer->appealability, 1);
  EXPECT_EQ(payer->urgency, 1.5);
  EXPECT_EQ(payer->score, 17500 * 1.5);
  EXPECT_FALSE(payer->expired);

  const RecoveryItem* clearinghouse = item(a, "reject:s1:c1");
  ASSERT_NE(clearinghouse, nullptr);
  EXPECT_EQ(test::strings(clearinghouse->codes), std::vector<std::string>{"999-R"});
  EXPECT_TRUE(clearinghouse->reason.starts_with(
      "837 transaction rejected by the clearinghouse on 2026-02-27 (999 R) \u2014 Segment has data element "))
      << clearinghouse->reason;

  const RecoveryItem* undated = item(a, "reject:s1:c2");
  ASSERT_NE(undated, nullptr);
  EXPECT_EQ(undated->payer, "Unknown payer");
  EXPECT_EQ(undated->deadline, "");
  EXPECT_EQ(undated->daysLeft, std::nullopt);
  EXPECT_EQ(undated->urgency, 1.5);
  EXPECT_EQ(undated->reason,
            "Rejected by the clearinghouse (277CA A6:). The payer has no claim on file, so no 835 will come. Correct "
            "and resubmit.");
  EXPECT_EQ(a.summary.frontEndRejects, 3);
  EXPECT_EQ(a.summary.ghostCount, 1);

  const RecoveryItem* ghost = item(a, "ghost:s1:c3");
  ASSERT_NE(ghost, nullptr);
  EXPECT_EQ(test::strings(ghost->codes), (std::vector<std::string>{"NO-835", "999-A"}));
  EXPECT_EQ(ghost->reason,
            "Follow-up lead: submitted 40 days ago with no matching 835. The clearinghouse accepted the 837 batch on ? "
            "(999 A), but no payer 277CA acceptance is loaded \u2014 check that the claim reached the payer before "
            "2026-04-20.");
}

TEST(NeverPaid, AmountsFromExpectedPricesElseTheCharge) {
  AnalysisOptions options;
  options.feeSchedule = {{"fs-1", "*", "99213", std::nullopt, 8000, std::nullopt}};
  SubmittedClaim priced = claim("P1", "2026-01-20", "2026-01-20", 30000);
  priced.lines = {subLine("99213", 15000, "2026-01-20"), subLine("99213", 15000, "")};
  SubmittedClaim partly = claim("P2", "2026-01-20", "2026-01-20", 30000);
  partly.lines = {subLine("99213", 15000), subLine("99999", 15000)};
  SubmittedClaim noLines = claim("P3", "2026-01-20", "2026-01-20", 30000);
  noLines.lines.clear();
  const auto a = run({priced, partly, noLines}, {}, options);
  EXPECT_EQ(item(a, "ghost:s1:c0")->expected, 16000);
  EXPECT_EQ(item(a, "ghost:s1:c0")->recoverable, 16000);
  EXPECT_EQ(item(a, "ghost:s1:c0")->procedure, "99213, 99213");
  EXPECT_EQ(item(a, "ghost:s1:c1")->expected, std::nullopt);
  EXPECT_EQ(item(a, "ghost:s1:c1")->recoverable, 30000);
  EXPECT_EQ(item(a, "ghost:s1:c2")->expected, 0);  // a claim without lines sums to nothing
  EXPECT_EQ(item(a, "ghost:s1:c2")->recoverable, 0);
}

TEST(NeverPaid, PaidClaimsAndTimelyFilingProofForDenials) {
  test::Clp denied = test::clp("D29", "4", 20000, 0, {test::svc("90837", 20000, 0, {test::cas("CO", "29", 20000)})});
  test::Clp paid = test::clp("PAID", "1", 10000, 10000, {test::svc("99213", 10000, 10000)});
  const auto remit = test::remitFile("r1", {test::payment("ACME", "2026-02-01", {denied, paid})});
  AckFile acks;
  acks.claims = {status("D29", "A2", "20", "2025-10-05")};
  SubmittedClaim late = claim("D29", "2025-10-01", "2025-10-01", 20000);
  late.lines = {subLine("90837", 20000, "2025-10-01")};
  const auto a = run({late, claim("PAID", "2026-01-01", "2026-01-01")}, {acks}, {}, {remit});
  ASSERT_EQ(a.items.size(), 1u);  // both submissions were answered
  const RecoveryItem& denial = a.items[0];
  EXPECT_EQ(test::strings(denial.codes), (std::vector<std::string>{"CO-29", "277CA-A2:20"}));
  EXPECT_EQ(denial.appealability, 0.85);
  EXPECT_EQ(denial.score, 20000 * 0.85);
  EXPECT_EQ(denial.reason,
            "Denied CO-29: Time limit for filing has expired. Timely-filing proof: the 277CA shows the claim accepted "
            "on 2025-10-05 \u2014 attach it to the appeal.");

  const auto without = run({late}, {}, {}, {remit});
  EXPECT_EQ(without.items[0].appealability, 0.3);
}

}  // namespace
}  // namespace qv
