// Payer baselines and ratios, systemic patterns and prompt-pay candidates.
#include <gtest/gtest.h>

#include "analysis/baselines.h"
#include "analysis/helpers.h"
#include "analysis_fixtures.h"
#include "codes/carc.h"

namespace qv {
namespace {

using test::cas;
using test::clp;
using test::svc;

// A paid line with the given allowed amount (charge 150.00, CO-45 for the rest).
test::Clp paidLine(const char* procedure, Cents allowed, std::vector<std::string> modifiers = {}) {
  // The charge of 15000 minus the allowed amount goes to CO-45, so paid plus CO-45 equals the
  // charge. For example, allowed 8000 leaves CO-45 of 7000. Claim and line both pay the allowed
  // amount, so each such line counts as a clean paid sample.
  return clp("P", "1", 15000, allowed, {svc(procedure, 15000, allowed, {cas("CO", "45", 15000 - allowed)}, modifiers)});
}

// Every claim goes into one payment dated 2026-02-01 inside remit file r1, so claim ids come out
// as r1:t0:c0, r1:t0:c1 and so on, in the order given.
test::Ran runClaims(std::vector<test::Clp> claims, const char* payer = "Acme", AnalysisOptions options = {}) {
  return test::run({test::remitFile("r1", {test::payment(payer, "2026-02-01", std::move(claims))})}, {}, std::move(options));
}

TEST(ModeAndMedian, Rules) {
  // 8000 occurs three times, more often than any other value, so it is the mode.
  EXPECT_EQ(modeOf({8000, 8000, 8000, 7500, 9000}), 8000);
  // 7000 and 8000 tie at two occurrences each, and a tie at the top yields no mode.
  EXPECT_EQ(modeOf({7000, 7000, 8000, 8000, 9000}), std::nullopt);
  // No value repeats, so there is no mode.
  EXPECT_EQ(modeOf({1, 2, 3}), std::nullopt);
  // Two equal values are already enough for a mode.
  EXPECT_EQ(modeOf({5, 5}), 5);
  EXPECT_EQ(medianOf({7000, 7000, 8000, 8000, 9000}), 8000);
  // With an even count the median is the mean of the two middle values: (7400 + 7600) / 2 = 7500.
  EXPECT_EQ(medianOf({7000, 7200, 7400, 7600, 7800, 8001}), 7500);
  // (7401 + 7600) / 2 = 7500.5, and the half rounds up to 7501.
  EXPECT_EQ(medianOf({7000, 7200, 7401, 7600, 7800, 8001}), 7501);
  // An empty sample gives 0, not an empty optional.
  EXPECT_EQ(medianOf({}), 0);
  const std::vector<std::string_view> modifiers{"59", "25"};
  // The payer is upper-cased, the modifiers are sorted and joined with commas, and the three parts
  // are separated by bars.
  EXPECT_EQ(baselineKey("Acme", "99214", modifiers), "ACME|99214|25,59");
  // Surrounding spaces in the payer survive and only the case changes. No modifiers still leaves a
  // trailing empty field.
  EXPECT_EQ(baselineKey(" acme ", "99214", {}), " ACME |99214|");
}

TEST(Baselines, ModeElseMedianFromCleanPaidLines) {
  // Five clean lines: 8000 appears three times out of five, so the mode and the median are both
  // 8000.
  auto a = runClaims({paidLine("99213", 8000), paidLine("99213", 8000), paidLine("99213", 8000),
                      paidLine("99213", 7500), paidLine("99213", 9000)});
  ASSERT_EQ(a.baselines.size(), 1u);
  const Baseline& b = a.baselines[0];
  EXPECT_EQ(b.key, "ACME|99213|");
  EXPECT_EQ(b.payer, "ACME");
  EXPECT_EQ(b.procedure, "99213");
  EXPECT_EQ(b.modifiers, "");
  EXPECT_EQ(b.n, 5);
  EXPECT_EQ(b.mode, 8000);
  EXPECT_EQ(b.median, 8000);
  // When a mode exists it becomes the baseline, and method records which statistic was used.
  EXPECT_EQ(b.baseline, 8000);
  EXPECT_EQ(b.method, "mode");

  // Four samples are too few at the default, enough at minSamples 4.
  std::vector<test::Clp> four{paidLine("99213", 7000), paidLine("99213", 7000), paidLine("99213", 8000),
                               paidLine("99213", 8000)};
  EXPECT_TRUE(runClaims(four).baselines.empty());
  AnalysisOptions low;
  low.minSamples = 4;
  a = runClaims(four, "Acme", low);
  ASSERT_EQ(a.baselines.size(), 1u);
  // 7000 and 8000 tie, so there is no mode. The baseline falls back to the median (7000 + 8000) /
  // 2 = 7500.
  EXPECT_FALSE(a.baselines[0].mode);
  EXPECT_EQ(a.baselines[0].baseline, 7500);
  EXPECT_EQ(a.baselines[0].method, "median");
  // minSamples 0 is a value: every key with a sample gets a baseline.
  AnalysisOptions zero;
  zero.minSamples = 0;
  EXPECT_EQ(runClaims({paidLine("99213", 7000)}, "Acme", zero).baselines.size(), 1u);
}

TEST(Baselines, SampleRulesModifiersAndOrder) {
  // Paid as 99213 while billed as 99214, so this re-coded line is kept out of the samples.
  test::Svc recoded = svc("99213", 15000, 8000);
  recoded.originalProcedure = "99214";
  // The modifiers are in the opposite order to the paidLine 99214 below. Key sorting puts both
  // lines under the same 25,59 baseline, which gives n = 2.
  test::Svc sameCode = svc("99214", 15000, 9000, {}, {"59", "25"});
  sameCode.originalProcedure = "99214";
  std::vector<test::Clp> claims{
      clp("R", "22", 15000, 8000, {svc("99213", 15000, 8000)}),                    // reversal
      clp("Z", "1", 15000, 0, {svc("99213", 15000, 0, {cas("CO", "45", 15000)})}),  // not paid
      clp("C", "1", 15000, 8000, {svc("99213", 15000, 8000, {cas("PR", "186", 0)})}),  // CARC 186, any group
      clp("S", "1", 15000, 8000, {recoded}),                                         // re-coded
      clp("Q", "1", 15000, 8000),                                                    // pseudo-line
      paidLine("99214", 9000, {"25", "59"}),
      clp("M", "1", 15000, 9000, {sameCode}),  // SVC06 equal to SVC01 still counts
      paidLine("97110", 3000), paidLine("97110", 3000), paidLine("97110", 3000),
  };
  AnalysisOptions options;
  // With minSamples 1, any key holding a single qualifying line would get a baseline, so the
  // result shows exactly which lines pass the sample rules.
  options.minSamples = 1;
  auto a = runClaims(claims, "Acme", options);
  // The five 99213 claims are all excluded (reversal, unpaid, CARC 186, re-coded and pseudo-line),
  // so no 99213 baseline appears.
  ASSERT_EQ(a.baselines.size(), 2u);
  // Here the 97110 key comes before the 99214 key.
  EXPECT_EQ(a.baselines[0].key, "ACME|97110|");
  EXPECT_EQ(a.baselines[0].n, 3);
  EXPECT_EQ(a.baselines[1].key, "ACME|99214|25,59");
  EXPECT_EQ(a.baselines[1].modifiers, "25,59");
  EXPECT_EQ(a.baselines[1].n, 2);
}

TEST(Baselines, PayerRatioIsTheLastResortExpectedAmount) {
  // Ratios 0.5, 0.6, 0.7, 0.8 give 0.7 (the upper middle); a denied 97110 line of
  // 200.00 with no price or baseline then expects 140.00.
  std::vector<test::Clp> claims;
  // Each of the four G0001 lines has a charge of 10000, so its allowed-to-charge ratio is allowed
  // / 10000: 0.5, 0.6, 0.7 and 0.8.
  for (const Cents allowed : {5000, 6000, 7000, 8000})
    claims.push_back(clp("P", "1", 10000, allowed, {svc("G0001", 10000, allowed, {cas("CO", "45", 10000 - allowed)})}));
  // The denied 97110 line has no fee-schedule price and no 97110 baseline, so its expected amount
  // is 20000 × 0.7 = 14000.
  claims.push_back(clp("D", "1", 20000, 0, {svc("97110", 20000, 0, {cas("CO", "50", 20000)})}));
  auto a = runClaims(claims);
  ASSERT_EQ(a.items.size(), 1u);
  EXPECT_EQ(a.items[0].expected, 14000);
  EXPECT_EQ(a.items[0].recoverable, 14000);
  // The tier stays EraCode even though the amount comes from the payer ratio.
  EXPECT_EQ(a.items[0].evidenceTier, EvidenceTier::EraCode);

  // Two ratios are not enough.
  claims.erase(claims.begin(), claims.begin() + 2);
  // Only the 0.7 and 0.8 ratios remain. With no ratio fallback, expected stays empty and
  // recoverable is the full charge of 20000.
  a = runClaims(claims);
  EXPECT_FALSE(a.items[0].expected);
  EXPECT_EQ(a.items[0].recoverable, 20000);
}

TEST(Baselines, ItemsUseTheBaselineWithoutModifiersAsFallback) {
  // Five identical lines build a 99213 baseline of 8000 under the key with no modifiers.
  std::vector<test::Clp> claims(5, paidLine("99213", 8000));
  // The zero-pay line carries modifier 25. No ACME|99213|25 baseline exists, so the modifier-free
  // baseline supplies the expected amount.
  test::Svc zero = svc("99213", 15000, 0, {cas("CO", "45", 15000)}, {"25"});
  claims.push_back(clp("Z", "1", 15000, 0, {zero}));
  auto a = runClaims(claims);
  ASSERT_EQ(a.items.size(), 1u);
  EXPECT_EQ(a.items[0].type, RecoveryItemType::Co45Zero);
  EXPECT_EQ(a.items[0].expected, 8000);
  // Because the price comes from the baseline, the tier is Statistical, and a Co45Zero item weighs
  // 0.7.
  EXPECT_EQ(a.items[0].evidenceTier, EvidenceTier::Statistical);
  EXPECT_EQ(a.items[0].ruleLabel, "Commercial default");
  EXPECT_EQ(a.items[0].appealability, 0.7);
}

// Denied line: the whole amount is written off under CO and the given CARC, and nothing is paid.
// The optional NPI is set as the claim's rendering NPI.
test::Clp denial(const char* pcn, const char* procedure, const char* carc, Cents amount, const char* npi = "") {
  test::Clp c = clp(pcn, "1", amount, 0, {svc(procedure, amount, 0, {cas("CO", carc, amount)})});
  c.renderingNpi = npi;
  return c;
}

TEST(SystemicPatterns, DimensionByNpiThenCptThenPayerCode) {
  // Two CO-197 lines share CPT 97110, and the third uses another CPT. Only the 97110 pair forms a
  // pattern: count 2, impact 6000 + 6000.
  auto a = runClaims({denial("A", "97110", "197", 6000), denial("B", "97110", "197", 6000),
                      denial("C", "90837", "197", 20000)});
  ASSERT_EQ(a.systemicPatterns.size(), 1u);
  const SystemicPattern& p = a.systemicPatterns[0];
  // The id joins the payer exactly as given (Acme, not upper-cased), the group-CARC code, the
  // dimension and its value.
  EXPECT_EQ(p.id, "sys:Acme|CO-197:cpt:97110");
  EXPECT_EQ(p.dimension, "cpt");
  EXPECT_EQ(p.dimensionValue, "97110");
  EXPECT_EQ(p.count, 2);
  EXPECT_EQ(p.totalImpact, 12000);
  EXPECT_EQ(p.claimIds, (std::vector<std::string>{"r1:t0:c0", "r1:t0:c1"}));
  EXPECT_EQ(p.filterQuery, "CO-197");
  EXPECT_EQ(p.hint, "Repeated missing-authorization denials on CPT 97110 \u2014 audit prior-auth workflow before scheduling.");
  EXPECT_EQ(p.carcTitle, std::string(lookupCarc("197")->title));

  // The two lines differ in CPT but share rendering NPI 1111, which makes the NPI the chosen
  // dimension.
  a = runClaims({denial("A", "97110", "16", 6000, "1111"), denial("B", "90837", "16", 6000, "1111")});
  ASSERT_EQ(a.systemicPatterns.size(), 1u);
  EXPECT_EQ(a.systemicPatterns[0].dimension, "rendering_npi");
  EXPECT_EQ(a.systemicPatterns[0].dimensionValue, "1111");
  EXPECT_EQ(a.systemicPatterns[0].hint,
            "Multiple lines share Rendering NPI 1111 \u2014 verify clinician credentialing, taxonomy code, and payer "
            "enrollment.");

  // With no NPI and no shared CPT, the three lines are grouped by the payer code CO-16. The
  // 100-cent line still raises the count to 3.
  a = runClaims({denial("A", "97110", "16", 6000), denial("B", "90837", "16", 6000), denial("C", "99213", "16", 100)});
  ASSERT_EQ(a.systemicPatterns.size(), 1u);
  EXPECT_EQ(a.systemicPatterns[0].dimension, "payer_code");
  EXPECT_EQ(a.systemicPatterns[0].dimensionValue, "CO-16");
  EXPECT_EQ(a.systemicPatterns[0].count, 3);
  EXPECT_EQ(a.systemicPatterns[0].hint,
            "Repeated coding/claim-data denials \u2014 check PM claim scrubbing rules, modifiers, and POS.");

  // A single denial never forms a pattern.
  EXPECT_TRUE(runClaims({denial("A", "97110", "197", 6000)}).systemicPatterns.empty());
}

TEST(SystemicPatterns, CodesHintsAndTheLimitOfEight) {
  // Billed 99214 and paid 99213. Two copies of this claim make a downcode pattern.
  test::Svc down = svc("99213", 15000, 9000, {cas("CO", "45", 6000)});
  down.originalProcedure = "99214";
  test::Clp downClaim = clp("D", "1", 15000, 9000, {down});
  auto a = runClaims({downClaim, downClaim});
  ASSERT_EQ(a.systemicPatterns.size(), 1u);
  EXPECT_EQ(a.systemicPatterns[0].code, "DOWNCODE");
  EXPECT_EQ(a.systemicPatterns[0].carcTitle, "Level-of-care downcoding");
  EXPECT_EQ(a.systemicPatterns[0].filterQuery, "99213");
  EXPECT_EQ(a.systemicPatterns[0].totalImpact, 0);  // no expected amount: nothing recoverable
  EXPECT_EQ(a.systemicPatterns[0].hint,
            "Repeated level-of-care reductions on CPT 99213 \u2014 batch-submit MDM/time clinical notes for appeal.");

  test::Clp zero = clp("Z", "1", 15000, 0, {svc("99213", 15000, 0, {cas("CO", "45", 15000)})});
  zero.serviceLines[0].remarks = {"N130"};
  // This claim has no service lines. Its claim-level CO-45 writes off the whole 9000, so it joins
  // the zero-pay line under CO-45-ZERO.
  test::Clp zeroClaim = clp("Y", "1", 9000, 0);
  zeroClaim.adjustments = {cas("CO", "45", 9000)};
  a = runClaims({zeroClaim, zero});
  ASSERT_EQ(a.systemicPatterns.size(), 1u);
  EXPECT_EQ(a.systemicPatterns[0].code, "CO-45-ZERO");
  EXPECT_EQ(a.systemicPatterns[0].dimension, "payer_code");
  EXPECT_EQ(a.systemicPatterns[0].filterQuery, "CO-45");
  EXPECT_EQ(a.systemicPatterns[0].rarc, "N130");
  EXPECT_EQ(a.systemicPatterns[0].hint,
            "Multiple $0 CO-45 write-offs \u2014 likely a payer fee-schedule load or contract mapping error; escalate to "
            "provider relations.");

  // Hint per CARC when the two lines have different CPTs. 97 and 4 share the coding hint, while 50
  // and 14 get the generic systemic hint.
  const struct { const char* carc; const char* hint; } hints[] = {
      {"97", "Repeated coding/claim-data denials \u2014 check PM claim scrubbing rules, modifiers, and POS."},
      {"4", "Repeated coding/claim-data denials \u2014 check PM claim scrubbing rules, modifiers, and POS."},
      {"50", "Systemic pattern across multiple claims \u2014 fix the root workflow before rebilling individually."},
      {"14", "Systemic pattern across multiple claims \u2014 fix the root workflow before rebilling individually."},
  };
  for (const auto& h : hints) {
    a = runClaims({denial("A", "97110", h.carc, 100), denial("B", "90837", h.carc, 100)});
    ASSERT_EQ(a.systemicPatterns.size(), 1u) << h.carc;
    EXPECT_EQ(a.systemicPatterns[0].hint, h.hint) << h.carc;
  }
  // The same CARC on the same CPT switches the generic hint to name that CPT.
  a = runClaims({denial("A", "97110", "50", 100), denial("B", "97110", "50", 100)});
  EXPECT_EQ(a.systemicPatterns[0].hint,
            "Systemic pattern across CPT 97110 \u2014 fix the root workflow before rebilling individually.");

  // Nine groups: the eight largest by impact, then count.
  std::vector<test::Clp> many;
  // Each CARC gets two lines, and the amount rises by 100 per CARC. CO-40 (1800 per line) has the
  // largest impact, CO-51 (1100) is the smallest one kept, and CO-50 (1000) is dropped as the
  // ninth.
  const char* carcs[] = {"50", "51", "54", "55", "56", "57", "38", "39", "40"};
  Cents amount = 1000;
  for (const char* carc : carcs) {
    many.push_back(denial("A", "97110", carc, amount));
    many.push_back(denial("B", "90837", carc, amount));
    amount += 100;
  }
  a = runClaims(many);
  ASSERT_EQ(a.systemicPatterns.size(), 8u);
  EXPECT_EQ(a.systemicPatterns.front().code, "CO-40");
  EXPECT_EQ(a.systemicPatterns.back().code, "CO-51");
}

TEST(PromptPay, LateClaimsWithoutInterest) {
  // Builds a claim paid in full and received daysBefore days before the 2026-06-30 payment date.
  const auto received = [](const char* pcn, std::int64_t daysBefore, Cents paid = 10000) {
    test::Clp c = clp(pcn, "1", paid, paid, {svc("99213", paid, paid)});
    c.receivedDate = addDays("2026-06-30", -daysBefore);
    return c;
  };
  test::Clp interest = received("I", 100);
  interest.interestAmount = 120;
  test::Clp noInterest = received("J", 100);
  noInterest.interestAmount = 0;
  test::Clp reversal = received("R", 100);
  reversal.status = "22";
  test::Pay p = test::payment("", "2026-06-30",
                            {received("A", 46), received("B", 45), received("C", 730), received("D", 731), interest,
                             noInterest, reversal, received("E", 46, 20000), received("F", 100, 0)});
  // The payer name is empty, so candidates report the payer id 99001.
  p.payer.id = "99001";
  auto a = test::run({test::remitFile("r1", {p})});
  std::vector<std::string> pcns;
  for (const auto& c : a.promptPayCandidates) pcns.push_back(c.pcn);
  // C (730 days) comes first, then J (100 days), then E and A at 46 days each, with E's larger
  // payment ahead of A's.
  EXPECT_EQ(pcns, (std::vector<std::string>{"C", "J", "E", "A"}));
  const PromptPayCandidate& first = a.promptPayCandidates.front();
  EXPECT_EQ(first.payer, "99001");
  EXPECT_EQ(first.daysElapsed, 730);
  EXPECT_EQ(first.paymentDate, "2026-06-30");
  // C is the third claim in the payment, hence c2.
  EXPECT_EQ(first.claimId, "r1:t0:c2");
  EXPECT_EQ(first.paymentId, "r1:t0");

  // Interest paid at provider level (negative L6) excludes the whole payment; no date, no candidates.
  p.plbs = {{"L6", "", -1234}};
  EXPECT_TRUE(test::run({test::remitFile("r1", {p})}).promptPayCandidates.empty());
  p.plbs.clear();
  // With an empty payment date, no days can be counted, so no claim qualifies.
  p.paymentDate = "";
  EXPECT_TRUE(test::run({test::remitFile("r1", {p})}).promptPayCandidates.empty());
}

}  // namespace
}  // namespace qv
