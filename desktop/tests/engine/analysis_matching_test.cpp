// Pairing remittance claims with submitted claims and lines; duplicate payments.
#include <gtest/gtest.h>

#include "analysis/matching.h"
#include "analysis_fixtures.h"

namespace qv {
namespace {

using test::clp;
using test::subClaim;
using test::subLine;
using test::svc;

// Builds a remittance claim whose charge and paid amount both equal the charge, on the claim and
// on its single 99213 line, dated by its statement date. Its upper-case default name against
// patientClaim's "Doe"/"jane" means each patient-and-date pairing below also shows that names
// compare without regard to case.
test::Clp datedClaim(const char* pcn, Cents charge, const char* date, const char* last = "DOE", const char* first = "JANE") {
  test::Clp c = clp(pcn, "1", charge, charge, {svc("99213", charge, charge)});
  c.statementFrom = date;
  c.patient.last = last;
  c.patient.first = first;
  return c;
}

// Builds a submitted claim with one 99213 line of the same charge, so a charge that fits the
// remittance claim fits on both the claim and the line.
SubmittedClaim patientClaim(const char* pcn, Cents charge, const char* date, const char* last = "Doe",
                            const char* first = "jane") {
  SubmittedClaim c = subClaim(pcn, charge, date, {subLine("99213", charge)});
  c.patient.last = last;
  c.patient.first = first;
  return c;
}

// Runs the claims against the submissions; gives the submitted id paired with each
// remittance claim's first line ("" when unpaired) and the analysis.
std::pair<std::vector<std::string>, test::Ran> match(std::vector<test::Clp> claims, std::vector<SubmittedClaim> subs) {
  // Submitted claims get ids of the form "s1:c<index>", so "s1:c1" below names the second claim
  // passed in.
  auto remit = test::remitFile("r1", {test::payment("ACME", "2026-02-01", std::move(claims))});
  auto sub = test::submissionFile("s1", std::move(subs));
  auto a = test::run({remit}, {sub});
  std::vector<std::string> paired;
  std::string last;
  // Analysis lines are per service line. Consecutive lines of one remittance claim collapse to one
  // entry, which assumes a claim's lines sit together. Each datedClaim has one line, so there is
  // one entry per claim.
  for (const auto& line : a.lines) {
    if (line.claim->id == last) continue;
    last = line.claim->id;
    paired.push_back(line.claim->submitted ? line.claim->submitted->id : "");
  }
  return {paired, std::move(a)};
}

TEST(ClaimMatching, ByPcnNarrowedByDateThenCharge) {
  // Same PCN on two dates: the date decides.
  auto [p1, a1] = match({datedClaim("a1", 10000, "2026-03-09")},
                        {patientClaim("A1", 10000, "2026-03-02"), patientClaim(" A1 ", 10000, "2026-03-09")});
  // The PCN compares without case or surrounding spaces: "a1" fits both "A1" and " A1 ", and the
  // date 2026-03-09 leaves only the second, s1:c1.
  EXPECT_EQ(p1, std::vector<std::string>{"s1:c1"});
  // The date filter leaves one candidate, so nothing counts as multiple or low confidence.
  EXPECT_EQ(a1.matchSummary.multipleCandidates, 0);
  EXPECT_EQ(a1.matchSummary.lowConfidence, 0);
  EXPECT_EQ(a1.unmatchedRemitClaims, 0);

  // Same PCN and date: the charge decides; equal charges leave several, first wins.
  auto [p2, a2] = match({datedClaim("A1", 12000, "2026-03-09")},
                        {patientClaim("A1", 10000, "2026-03-09"), patientClaim("A1", 12000, "2026-03-09")});
  // Both submissions share PCN and date; the 12000 charge leaves only s1:c1.
  EXPECT_EQ(p2, std::vector<std::string>{"s1:c1"});
  EXPECT_EQ(a2.matchSummary.multipleCandidates, 0);
  auto [p3, a3] = match({datedClaim("A1", 12000, "2026-03-09")},
                        {patientClaim("A1", 12000, "2026-03-09"), patientClaim("A1", 12000, "2026-03-09")});
  // The charge fits both, so the first, s1:c0, wins and the pick counts once as multiple.
  EXPECT_EQ(p3, std::vector<std::string>{"s1:c0"});
  EXPECT_EQ(a3.matchSummary.multipleCandidates, 1);

  // A date filter that would leave nothing is skipped.
  auto [p4, a4] = match({datedClaim("A1", 12000, "2026-04-01")},
                        {patientClaim("A1", 10000, "2026-03-02"), patientClaim("A1", 12000, "2026-03-09")});
  // No submission is dated 2026-04-01. Keeping both candidates instead of none lets the 12000
  // charge pick s1:c1 with no tie.
  EXPECT_EQ(p4, std::vector<std::string>{"s1:c1"});
  EXPECT_EQ(a4.matchSummary.multipleCandidates, 0);
}

TEST(ClaimMatching, ByOriginalIcnThenPatientAndDate) {
  test::Clp byIcn = datedClaim("ZZ", 10000, "2026-03-09");
  // "icn-77" meets " ICN-77" without regard to case or spaces. The replaced claim differs in PCN,
  // charge, date and patient, yet beats the first submission, which shares date and charge.
  byIcn.payerClaimControl = "icn-77";
  SubmittedClaim replaced = patientClaim("OTHER", 5000, "2026-01-01", "X", "Y");
  replaced.originalIcn = " ICN-77";
  auto [p1, a1] = match({byIcn}, {patientClaim("NOPE", 10000, "2026-03-09", "Q", "Q"), replaced});
  EXPECT_EQ(p1, std::vector<std::string>{"s1:c1"});
  // A pairing through the original ICN is not low confidence.
  EXPECT_EQ(a1.matchSummary.lowConfidence, 0);

  // Patient and date: the charge picks the second; the next claim prefers the unused one.
  auto [p2, a2] = match({datedClaim("R1", 12000, "2026-03-09"), datedClaim("R2", 99999, "2026-03-09")},
                        {patientClaim("S1", 10000, "2026-03-09"), patientClaim("S2", 12000, "2026-03-09")});
  // R1's 12000 picks S2 (s1:c1). R2's 99999 fits neither, and since S2 is used it takes the unused
  // S1 (s1:c0).
  EXPECT_EQ(p2, (std::vector<std::string>{"s1:c1", "s1:c0"}));
  // Both pairings rest on patient and date alone, so each counts as low confidence.
  EXPECT_EQ(a2.matchSummary.lowConfidence, 2);

  // Several candidates, no charge decides: the first, counted as multiple.
  auto [p3, a3] = match({datedClaim("R1", 1, "2026-03-09")},
                        {patientClaim("S1", 10000, "2026-03-09"), patientClaim("S2", 12000, "2026-03-09")});
  // A multiple-candidate pick is counted as multiple and not also as low confidence.
  EXPECT_EQ(p3, std::vector<std::string>{"s1:c0"});
  EXPECT_EQ(a3.matchSummary.multipleCandidates, 1);
  EXPECT_EQ(a3.matchSummary.lowConfidence, 0);

  // When every candidate is used, all of them are candidates again.
  auto [p4, a4] = match({datedClaim("R1", 10000, "2026-03-09"), datedClaim("R2", 10000, "2026-03-09")},
                        {patientClaim("S1", 10000, "2026-03-09")});
  // The only submission is already used by R1 but still pairs with R2.
  EXPECT_EQ(p4, (std::vector<std::string>{"s1:c0", "s1:c0"}));

  // No date of service (no statement date, no line date): unmatched.
  test::Clp undated = datedClaim("R1", 10000, "");
  auto [p5, a5] = match({undated}, {patientClaim("S1", 10000, "")});
  EXPECT_EQ(p5, std::vector<std::string>{""});
  // The claim is counted as unmatched here; with no submissions loaded, as below, it is not.
  EXPECT_EQ(a5.unmatchedRemitClaims, 1);
}

TEST(ClaimMatching, DateOfServiceFallsBackToTheEarliestLineDate) {
  test::Clp claim = clp("R1", "1", 20000, 20000, {svc("99213", 10000, 10000), svc("99213", 10000, 10000)});
  // The earliest line date is the second line's 2026-03-09, which picks S2 (s1:c1); the first
  // line's 2026-03-10 would have picked S1. A first name of only "J" still pairs with "jane".
  claim.serviceLines[0].serviceDate = "2026-03-10";
  claim.serviceLines[1].serviceDate = "2026-03-09";
  claim.patient.last = "DOE";
  claim.patient.first = "J";
  auto [paired, a] = match({claim}, {patientClaim("S1", 20000, "2026-03-10"), patientClaim("S2", 20000, "2026-03-09")});
  EXPECT_EQ(paired, std::vector<std::string>{"s1:c1"});
}

TEST(ClaimMatching, NoSubmissionsMeansNoMatching) {
  const auto remit = test::remitFile("r1", {test::payment("ACME", "2026-02-01", {datedClaim("A", 1, "2026-01-01")})});
  const auto a = test::run({remit});
  // With no submissions nothing counts as unmatched, and lines carry no submitted claim and an
  // empty submitted procedure.
  EXPECT_EQ(a.unmatchedRemitClaims, 0);
  EXPECT_EQ(a.lines[0].claim->submitted, nullptr);
  EXPECT_EQ(a.lines[0].submittedProcedure, "");
  // An empty submission file counts as none loaded.
  const auto b = test::run({remit}, {test::submissionFile("s1", {})});
  EXPECT_EQ(b.unmatchedRemitClaims, 0);
}

TEST(LinePairing, ControlNumberThenCodeThenCharge) {
  SubmittedClaim claim = subClaim("P", 0, "2026-03-01",
                                  {subLine("99214", 15000, "2026-03-01", "L1", {"25"}), subLine("99214", 15000, "2026-03-01", "L2"),
                                   subLine("97110", 6000, "2026-03-02", "L3"), subLine("90837", 20000, "", "L4")});
  const std::vector<std::string_view> none, mod25{"25"};
  // Keys list control number, date, code, modifiers and charge; taken flags used submitted lines,
  // and empty means none is used. With no modifiers L2 is preferred over L1 (mod 25); in "code
  // alone" L2 is taken, so L1 is chosen. The 6000 charge fits L3 but its 2026-03-02 date rules it
  // out. L4 has no date, so the 20000 charge reaches it.
  const struct {
    const char* name;
    RemitLineKey key;
    std::vector<char> taken;
    const char* control;  // of the paired line; nullptr for none
  } cases[] = {
      {"control number wins over the code", {"L3", "2026-03-01", "99214", none, 1}, {}, "L3"},
      {"unknown control number falls back", {"L9", "2026-03-01", "99214", mod25, 1}, {}, "L1"},
      {"code and modifiers in order", {"", "2026-03-01", "99214", none, 1}, {}, "L2"},
      {"code alone", {"", "2026-03-01", "99214", none, 1}, {0, 1}, "L1"},
      {"taken lines are skipped", {"", "2026-03-01", "99214", none, 1}, {1, 1}, nullptr},
      {"other date is not eligible", {"", "2026-03-01", "97110", none, 6000}, {}, nullptr},
      {"no date: every line", {"", "", "97110", none, 1}, {}, "L3"},
      {"undated submitted line is eligible", {"", "2026-05-05", "90837", none, 1}, {}, "L4"},
      {"charge when no code fits", {"", "2026-03-01", "99999", none, 20000}, {}, "L4"},
  };
  for (const auto& c : cases) {
    // A fresh copy for each case, since pairing marks its choice in taken.
    std::vector<char> taken = c.taken;
    const SubmittedLine* line = pairSubmittedLine(claim, c.key, taken);
    if (!c.control) {
      EXPECT_EQ(line, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(line, nullptr) << c.name;
    EXPECT_EQ(line->controlNumber, c.control) << c.name;
    // The chosen line must be marked. This indexes taken even for cases that began with it empty,
    // so pairSubmittedLine sizes it to the claim's lines.
    EXPECT_TRUE(taken[static_cast<std::size_t>(line - claim.lines.data())]) << c.name;
  }
}

TEST(LinePairing, ThroughTheAnalysisEachSubmittedLineOnce) {
  test::Svc recoded = svc("99213", 15000, 9000);
  // The recoded line pairs through its original procedure 99214 with L1, not through its paid code
  // 99213.
  recoded.originalProcedure = "99214";
  test::Svc byControl = svc("97110", 6000, 3000);
  // Control number L2 pairs this line with 90837 although the codes differ.
  byControl.controlNumber = "L2";
  test::Svc again = svc("99213", 15000, 9000);
  // The submitted lines carry no date, so each is eligible by date.
  const SubmittedClaim sub = subClaim("P", 36000, "", {subLine("99214", 15000, "", "L1"), subLine("90837", 6000, "", "L2"),
                                                        subLine("99213", 15000, "", "L3")});
  auto [paired, a] = match({clp("P", "1", 36000, 21000, {recoded, byControl, again})}, {sub});
  // Each submitted line is used once, so the third line, 99213, pairs with L3.
  EXPECT_EQ(a.lines[0].submittedProcedure, "99214");
  EXPECT_EQ(a.lines[1].submittedProcedure, "90837");
  EXPECT_EQ(a.lines[2].submittedProcedure, "99213");
}

// Gives the expected values in the same pair type that count returns, so EXPECT_EQ compares like
// with like.
std::pair<std::int64_t, std::int64_t> counts(std::int64_t duplicates, std::int64_t payments) {
  return {duplicates, payments};
}

TEST(DuplicatePayments, SamePayerTraceDateAndAmount) {
  const auto pay = [](const char* payer, const char* trace, Cents amount) {
    // Every payment has the same one-claim body and date, so only payer, trace and amount vary.
    test::Pay p = test::payment(payer, "2026-02-01", {clp("A", "1", 100, 100, {svc("99213", 100, 100)})});
    p.traceNumber = trace;
    p.amount = amount;
    return p;
  };
  const auto count = [](std::vector<test::Pay> payments) {
    const auto a = test::run({test::remitFile("r1", std::move(payments))});
    return std::make_pair(a.matchSummary.duplicateRemitPayments, a.summary.payments);
  };
  // Payer and trace compare without case or surrounding spaces, so the second payment is a
  // duplicate.
  EXPECT_EQ(count({pay("Acme", "T1", 100), pay("ACME", " t1 ", 100)}), counts(1, 2));
  // Each payment after the first counts, so three identical payments give 2.
  EXPECT_EQ(count({pay("Acme", "T1", 100), pay("Acme", "T1", 100), pay("Acme", "T1", 100)}),
            counts(2, 3));
  // A different amount, or a different payer, is not a duplicate.
  EXPECT_EQ(count({pay("Acme", "T1", 100), pay("Acme", "T1", 200)}), counts(0, 2));
  EXPECT_EQ(count({pay("Acme", "T1", 100), pay("Other", "T1", 100)}), counts(0, 2));
  // Payments without a trace number never count as duplicates.
  EXPECT_EQ(count({pay("Acme", "", 100), pay("Acme", "", 100)}), counts(0, 2));
}

}  // namespace
}  // namespace qv
