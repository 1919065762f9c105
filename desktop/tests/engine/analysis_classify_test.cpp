// Line classes in their order, the item sentences, appealability, urgency and score.
#include <gtest/gtest.h>

#include <map>

#include "analysis/classify.h"
#include "analysis/helpers.h"
#include "analysis_fixtures.h"
#include "codes/carc.h"

namespace qv {
namespace {

using test::cas;
using test::clp;
using test::svc;

// Title text of a CARC from the code table. The code must be known, since the lookup result is
// dereferenced.
std::string title(const char* carc) { return std::string(lookupCarc(carc)->title); }

// One claim with one line in one payment of payer ACME dated 2026-02-01.
test::Ran single(test::Clp claim, AnalysisOptions options = {}, const char* payer = "ACME") {
  // Every claim lands at r1:t0:c0, and its first line at r1:t0:c0:l0.
  return test::run({test::remitFile("r1", {test::payment(payer, "2026-02-01", {std::move(claim)})})}, {},
                   std::move(options));
}

// First item, or null when the run produced no item.
const RecoveryItem* itemOf(const Analysis& a) { return a.items.empty() ? nullptr : &a.items.front(); }

TEST(Classify, ClassesReasonsAndItemsInOrder) {
  // Billed 99214, paid 99213 at 9000, with CO-45 covering the other 6000 of the 15000 charge.
  const auto recoded = [] {
    test::Svc l = svc("99213", 15000, 9000, {cas("CO", "45", 6000)});
    l.originalProcedure = "99214";
    return l;
  };
  // SVC06 equals SVC01, so only CARC 186 can make this line a downcode.
  const auto carc186Billed = [] {
    test::Svc l = svc("99214", 15000, 9000, {cas("CO", "45", 6000), cas("CO", "186", 0)});
    l.originalProcedure = "99214";
    return l;
  };
  // Status 19 with a crossover payer named, which changes the sentence and cites the PR-2.
  test::Clp forwardedCrossover = clp("P", "19", 10000, 8000, {svc("99213", 10000, 8000, {cas("PR", "2", 2000)})});
  forwardedCrossover.crossoverPayer = "MEDIGAP";

  // One row per case: the claim, the expected line class and reason, the expected item type (or
  // none), and the codes the item cites. The rows test precedence, for example a reversal wins
  // over a denial CARC and a CO-45 short of the charge alone stays Paid.
  const struct {
    const char* name;
    test::Clp claim;
    LineClass cls;
    std::string reason;
    std::optional<RecoveryItemType> item;
    std::vector<std::string> codes;
  } cases[] = {
      {"reversal beats every adjustment",
       clp("P", "22", -10000, 0, {svc("99213", -10000, 0, {cas("CO", "50", -10000)})}), LineClass::Reversal,
       "Claim reversal (CLP02=22); pair with the corrected claim to get the net amount.", std::nullopt, {}},
      {"forwarded with crossover payer", forwardedCrossover, LineClass::Cob,
       "Processed and forwarded to secondary payer (crossover payer); confirm crossover receipt and secondary payment.",
       RecoveryItemType::CobFollowup, {"PR-2"}},
      {"forwarded", clp("P", "20", 10000, 8000, {svc("99213", 10000, 8000, {cas("CO", "45", 2000)})}), LineClass::Cob,
       "Processed and forwarded to secondary payer; confirm crossover receipt and secondary payment.",
       RecoveryItemType::CobFollowup, {}},
      {"paid under a lower code", clp("P", "1", 15000, 9000, {recoded()}), LineClass::Downcode,
       "Billed 99214, paid as 99213 (lower level).", RecoveryItemType::Downcode, {"CO-45"}},
      {"CARC 186 without a billed code",
       clp("P", "4", 15000, 9000, {svc("99214", 15000, 9000, {cas("CO", "186", 6000)})}), LineClass::Downcode,
       "CARC 186 level-of-care change adjustment.", RecoveryItemType::Downcode, {"CO-186"}},
      {"CARC 186 with the same billed code", clp("P", "1", 15000, 9000, {carc186Billed()}), LineClass::Downcode,
       "Billed 99214, paid as 99214; CARC 186 level-of-care change.", RecoveryItemType::Downcode, {"CO-45", "CO-186"}},
      {"whole line CO-45", clp("P", "1", 10000, 0, {svc("99213", 10000, 0, {cas("CO", "45", 10000)})}),
       LineClass::Co45Zero,
       "Entire line written off as CO-45 with $0 paid \u2014 fee-schedule load or contract error is likely.",
       RecoveryItemType::Co45Zero, {"CO-45"}},
      {"OA-45 counts as CO-45", clp("P", "1", 10000, 0, {svc("99213", 10000, 0, {cas("OA", "45", 10000)})}),
       LineClass::Co45Zero,
       "Entire line written off as CO-45 with $0 paid \u2014 fee-schedule load or contract error is likely.",
       RecoveryItemType::Co45Zero, {"OA-45"}},
      {"CO-45 short of the charge is no zero-pay",
       clp("P", "1", 10000, 0, {svc("99213", 10000, 0, {cas("CO", "45", 8000)})}), LineClass::Paid, "", std::nullopt,
       {}},
      {"CO-45 short of the charge plus a denial code",
       clp("P", "1", 10000, 0, {svc("99213", 10000, 0, {cas("CO", "45", 8000), cas("CO", "50", 2000)})}),
       LineClass::Denial, "Denied CO-50: " + title("50") + ".", RecoveryItemType::Denial, {"CO-50"}},
      {"status 4 without adjustments", clp("P", "4", 10000, 0, {svc("99213", 10000, 0)}), LineClass::Denial,
       "Claim denied (CLP02=4).", RecoveryItemType::Denial, {}},
      {"status 4 cites the non-PR adjustments when none is a denial",
       clp("P", "4", 10000, 0, {svc("99213", 10000, 0, {cas("CO", "45", 6000), cas("PR", "1", 4000)})}),
       LineClass::Denial, "Denied CO-45: " + title("45") + ".", RecoveryItemType::Denial, {"CO-45"}},
      {"unknown CARC counts as a denial",
       clp("P", "1", 10000, 0, {svc("99213", 10000, 0, {cas("CO", "Z99", 10000)})}), LineClass::Denial,
       "Denied CO-Z99.", RecoveryItemType::Denial, {"CO-Z99"}},
      {"partial denial",
       clp("P", "1", 10000, 5000, {svc("99213", 10000, 5000, {cas("CO", "45", 2000), cas("CO", "97", 3000)})}),
       LineClass::PartialDenial, "Partially denied: CO-97 reduced payment by $30.00.", RecoveryItemType::PartialDenial,
       {"CO-97"}},
      {"two partial denial codes",
       clp("P", "1", 10000, 5000, {svc("99213", 10000, 5000, {cas("CO", "97", 2000), cas("OA", "50", 3000)})}),
       LineClass::PartialDenial, "Partially denied: CO-97, OA-50 reduced payment by $50.00.",
       RecoveryItemType::PartialDenial, {"CO-97", "OA-50"}},
      {"patient share and contractual only is paid",
       clp("P", "1", 10000, 6000, {svc("99213", 10000, 6000, {cas("CO", "45", 2000), cas("PR", "2", 2000)})}),
       LineClass::Paid, "", std::nullopt, {}},
  };
  // Every case is one claim with one line. Its item, if any, repeats the line's reason, and its id
  // is the item type name followed by the line id.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto a = single(c.claim);
    ASSERT_EQ(a.lines.size(), 1u);
    EXPECT_EQ(a.lines[0].cls, c.cls);
    EXPECT_EQ(a.lines[0].reason, c.reason);
    const RecoveryItem* item = itemOf(a);
    ASSERT_EQ(item != nullptr, c.item.has_value());
    if (!item) continue;
    EXPECT_EQ(item->type, *c.item);
    EXPECT_EQ(item->reason, c.reason);
    EXPECT_EQ(test::strings(item->codes), c.codes);
    EXPECT_EQ(item->id, std::string(itemTypeName(*c.item)) + ":r1:t0:c0:l0");
  }
}

TEST(Classify, ItemAmountsAndLabels) {
  // Denial with nothing expected: charge less patient share less paid.
  auto a = single(clp("P", "1", 10000, 0, {svc("99213", 10000, 0, {cas("CO", "50", 8000), cas("PR", "1", 2000)})}));
  auto* item = itemOf(a);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->recoverable, 8000);
  EXPECT_FALSE(item->expected);
  EXPECT_EQ(item->ruleLabel, "Commercial default");
  EXPECT_EQ(item->evidenceTier, EvidenceTier::EraCode);
  // 2026-07-31 is 180 days after the 2026-02-01 payment date. daysLeft counts from the run's today
  // to that deadline.
  EXPECT_EQ(item->deadline, "2026-07-31");
  EXPECT_EQ(item->daysLeft, 152);
  EXPECT_EQ(item->procedure, "99213");

  // Denial priced by contract keeps the deadline label and the era_code tier.
  AnalysisOptions contract;
  // The payer "*" row prices 99213 at 9000 for any payer, and its empty modifier slot still
  // matches the line with modifier 25.
  contract.feeSchedule = {{"fs-1", "*", "99213", std::nullopt, 9000, std::nullopt}};
  a = single(clp("P", "1", 10000, 0, {svc("99213", 10000, 0, {cas("CO", "50", 10000)}, {"25"})}), contract);
  item = itemOf(a);
  EXPECT_EQ(item->expected, 9000);
  // Recoverable is expected 9000 minus paid 0. The denial keeps the commercial deadline label
  // rather than the contract label.
  EXPECT_EQ(item->recoverable, 9000);
  EXPECT_EQ(item->ruleLabel, "Commercial default");
  EXPECT_EQ(item->evidenceTier, EvidenceTier::EraCode);
  EXPECT_EQ(item->procedure, "99213-25");

  // Downcode priced for the billed code, with the contract label and tier.
  contract.feeSchedule.push_back({"fs-2", "*", "99214", std::nullopt, 13000, std::nullopt});
  test::Svc recoded = svc("99213", 15000, 9000, {cas("CO", "45", 6000)});
  recoded.originalProcedure = "99214";
  a = single(clp("P", "1", 15000, 9000, {recoded}), contract);
  item = itemOf(a);
  EXPECT_EQ(item->expected, 13000);
  EXPECT_EQ(item->recoverable, 13000 - 9000);
  // The label quotes the payer field of the matching row, here "*".
  EXPECT_EQ(item->ruleLabel, "Contract fee schedule (*)");
  EXPECT_EQ(item->evidenceTier, EvidenceTier::Contract);
  EXPECT_EQ(item->appealability, 1);

  // Partial denial: the denied sum, nothing expected.
  a = single(clp("P", "1", 10000, 5000, {svc("99213", 10000, 5000, {cas("CO", "97", 3000), cas("CO", "45", 2000)})}));
  // Only the CO-97 amount is recoverable. The contractual CO-45 of 2000 is left out.
  EXPECT_EQ(itemOf(a)->recoverable, 3000);
  EXPECT_FALSE(itemOf(a)->expected);

  // Forwarded claims are followed up but never scored.
  a = single(clp("P", "19", 10000, 8000, {svc("99213", 10000, 8000, {cas("PR", "2", 2000)})}));
  EXPECT_EQ(itemOf(a)->recoverable, 0);
  EXPECT_EQ(itemOf(a)->score, 0);
  EXPECT_EQ(itemOf(a)->ruleLabel, "COB secondary follow-up");
}

TEST(Classify, UnderpaymentToleranceAgainstAPrice) {
  // Prices 99213 for ACME and sets the line's allowed amount, so the class depends only on allowed
  // versus price.
  const auto check = [](Cents price, Cents allowed, bool under) {
    AnalysisOptions options;
    options.feeSchedule = {{"fs-1", "ACME", "99213", std::nullopt, price, std::nullopt}};
    test::Svc line = svc("99213", 30000, allowed, {cas("CO", "45", 30000 - allowed)});
    line.allowed = allowed;
    auto a = single(clp("P", "1", 30000, allowed, {line}), options);
    EXPECT_EQ(a.lines[0].cls, under ? LineClass::Underpayment : LineClass::Paid) << price << " " << allowed;
    return a;
  };
  // At a 100.00 price, 500 short (9500) stays Paid, while 501 short (9499) becomes an
  // underpayment.
  check(10000, 9501, false);
  check(10000, 9500, false);
  const auto a = check(10000, 9499, true);
  EXPECT_EQ(a.lines[0].reason, "Allowed $94.99 vs. expected $100.00 for 99213 (Contract fee schedule (ACME)).");
  // Recoverable is price minus allowed: 10000 − 9499 = 501.
  EXPECT_EQ(a.items[0].recoverable, 501);
  EXPECT_EQ(a.items[0].expected, 10000);
  EXPECT_EQ(a.items[0].appealability, 0.85);
  EXPECT_EQ(a.items[0].ruleLabel, "Contract fee schedule (ACME)");
  EXPECT_EQ(a.items[0].evidenceTier, EvidenceTier::Contract);
  EXPECT_EQ(test::strings(a.items[0].codes), std::vector<std::string>{"CO-45"});
  check(20000, 19400, false);  // tolerance 6.00
  check(20000, 19399, true);
  // 3 % of 16650 is 499.5, which rounds to 500. 16150 is exactly 500 short and passes, and 16149
  // is not.
  check(16650, 16150, false);  // 3 % is 4.995: rounds to 5.00
  check(16650, 16149, true);
  // 3 % of 18350 is 550.5, which rounds to 551. 17799 is 551 short and passes, and 17798 is 552
  // short.
  check(18350, 17799, false);  // 3 % is 5.505: the half rounds up to 5.51
  check(18350, 17798, true);
}

TEST(Classify, UnderpaymentAgainstTheBaselineOnlyWithoutAPrice) {
  std::vector<test::Clp> claims;
  // Five lines allowed 8000, and a sixth at 7000 follows. The mode of 8000 holds 5 of the 6 lines,
  // with n counting the low line too.
  for (int i = 0; i < 5; ++i) {
    test::Svc l = svc("99213", 12000, 8000, {cas("CO", "45", 4000)});
    claims.push_back(clp("P", "1", 12000, 8000, {l}));
  }
  claims.push_back(clp("LOW", "1", 12000, 7000, {svc("99213", 12000, 7000, {cas("CO", "45", 5000)})}));
  const auto file = test::remitFile("r1", {test::payment("ACME", "2026-02-01", claims)});

  auto a = test::run({file});
  const AnalysisLine& low = a.lines.back();
  EXPECT_EQ(low.cls, LineClass::Underpayment);
  EXPECT_EQ(low.reason, "Allowed $70.00 vs. this payer's usual $80.00 for 99213 (mode of 6 lines).");
  ASSERT_EQ(a.items.size(), 1u);
  EXPECT_EQ(a.items[0].ruleLabel, "Historical ERA baseline (mode, n=6)");
  EXPECT_EQ(a.items[0].evidenceTier, EvidenceTier::Statistical);
  // Recoverable is baseline minus allowed: 8000 − 7000 = 1000.
  EXPECT_EQ(a.items[0].recoverable, 1000);

  // A contract price within tolerance wins over the baseline.
  AnalysisOptions priced;
  priced.today = "2026-03-01";
  // The 7200 contract price sits only 200 above the allowed 7000, within tolerance. Because a
  // price exists, the line is Paid and the 8000 baseline is never consulted.
  priced.feeSchedule = {{"fs-1", "*", "99213", std::nullopt, 7200, std::nullopt}};
  a = test::run({file}, {}, priced);
  EXPECT_EQ(a.lines.back().cls, LineClass::Paid);
  EXPECT_TRUE(a.items.empty());
}

TEST(Classify, ScoreFromRecoverableAppealabilityAndUrgency) {
  // A 100.00 denial citing CO-50 (appealable) with the deadline n days away.
  const auto denialWithDaysLeft = [](std::int64_t days) {
    AnalysisOptions options;
    options.today = "2026-06-01";
    // The payment date is set 180 − days before today, so the 180-day commercial deadline falls
    // exactly `days` after today.
    const std::string paid = addDays("2026-06-01", days - 180);
    const test::Clp claim = clp("P", "1", 10000, 0, {svc("99213", 10000, 0, {cas("CO", "50", 10000)})});
    return test::run({test::remitFile("r1", {test::payment("ACME", paid.c_str(), {claim})})}, {}, options).items.at(0);
  };
  // Urgency is 2 up to 14 days (including 0), 1.5 for 15 to 30 days and 1 beyond that. Score =
  // recoverable × appealability 1 × urgency, for example 10000 × 2 = 20000. An expired item drops
  // to recoverable 0, urgency 0.1 and score 0.
  const struct { std::int64_t days; Cents recoverable; double urgency; double score; bool expired; } cases[] = {
      {10, 10000, 2, 20000, false}, {14, 10000, 2, 20000, false}, {15, 10000, 1.5, 15000, false},
      {20, 10000, 1.5, 15000, false}, {30, 10000, 1.5, 15000, false}, {31, 10000, 1, 10000, false},
      {0, 10000, 2, 20000, false}, {-1, 0, 0.1, 0, true},
  };
  for (const auto& c : cases) {
    const RecoveryItem item = denialWithDaysLeft(c.days);
    EXPECT_EQ(item.daysLeft, c.days);
    EXPECT_EQ(item.expired, c.expired) << c.days;
    EXPECT_EQ(item.recoverable, c.recoverable) << c.days;
    EXPECT_EQ(item.appealability, 1);
    EXPECT_EQ(item.urgency, c.urgency) << c.days;
    EXPECT_EQ(item.score, c.score) << c.days;
  }
}

TEST(Classify, DowncodeUrgencyAtLeastOneAndAHalfUntilExpired) {
  AnalysisOptions options;
  options.today = "2026-03-01";
  test::Svc line = svc("99213", 15000, 9000, {cas("CO", "45", 6000)});
  line.originalProcedure = "99214";
  const test::Clp claim = clp("P", "1", 15000, 9000, {line});
  auto a = test::run({test::remitFile("r1", {test::payment("ACME", "2026-02-01", {claim})})}, {}, options);
  // 152 days remain, where a denial would get urgency 1. A downcode is raised to 1.5.
  EXPECT_EQ(a.items[0].urgency, 1.5);
  options.today = "2026-08-01";  // past the deadline 2026-07-31
  a = test::run({test::remitFile("r1", {test::payment("ACME", "2026-02-01", {claim})})}, {}, options);
  EXPECT_EQ(a.items[0].urgency, 0.1);
}

TEST(Classify, DeadlineBaseAndRule) {
  AnalysisOptions options;
  options.today = "2026-03-01";
  const test::Clp denial = clp("P", "1", 10000, 0, {svc("99213", 10000, 0, {cas("CO", "50", 10000)})});
  test::Pay p = test::payment("ACME", "", {denial});
  // With no payment date, the production date is the base: 2026-01-10 + 180 days = 2026-07-09.
  p.productionDate = "2026-01-10";
  auto a = test::run({test::remitFile("r1", {p})}, {}, options);
  EXPECT_EQ(a.items[0].deadline, "2026-07-09");
  p.productionDate = "";
  a = test::run({test::remitFile("r1", {p})}, {}, options);
  // With neither date set, the run's today becomes the base.
  EXPECT_EQ(a.items[0].deadline, addDays("2026-03-01", 180));

  test::Clp medicare = denial;
  // Filing indicator MB selects the Medicare FFS rule, whose deadline falls 125 days after the
  // payment date.
  medicare.filingIndicator = "MB";
  a = test::run({test::remitFile("r1", {test::payment("ACME BENEFITS", "2026-01-10", {medicare})})}, {}, options);
  EXPECT_EQ(a.items[0].deadline, addDays("2026-01-10", 125));
  EXPECT_EQ(a.items[0].ruleLabel, "Medicare (FFS)");

  // The custom "acme" rule matches the upper-case payer name ACME BETTER HEALTH and sets the
  // deadline 60 days after the payment.
  options.rules = effectiveDeadlineRules({{"acme", 60, 120}});
  a = test::run({test::remitFile("r1", {test::payment("ACME BETTER HEALTH", "2026-01-10", {denial})})}, {}, options);
  EXPECT_EQ(a.items[0].deadline, addDays("2026-01-10", 60));
  EXPECT_EQ(a.items[0].ruleLabel, "Custom: acme");
}

TEST(Classify, AppealabilityWeights) {
  // The adjustments of one parsed line, in this order.
  const RemitFile file = test::parseSpec(test::remitFile(
      "r1", {test::payment("ACME", "2026-02-01",
                           {clp("P", "1", 700, 0,
                                {svc("99213", 700, 0,
                                     {cas("CO", "29", 100), cas("CO", "50", 100), cas("CO", "16", 100),
                                      cas("PR", "1", 100), cas("CO", "45", 100), cas("CO", "Z99", 100),
                                      cas("CO", "22", 100)})})})}));
  // Parsing keeps the adjustments in CAS order, so each pointer below refers to one known code.
  const auto& adj = file.payments[0].claims[0].serviceLines[0].adjustments;
  ASSERT_EQ(adj.size(), 7u);
  const CasAdjustment *co29 = &adj[0], *co50 = &adj[1], *co16 = &adj[2], *pr1 = &adj[3], *co45 = &adj[4],
                      *unknown = &adj[5], *co22 = &adj[6];
  using T = RecoveryItemType;
  // Weights depend on the item type, and for denials on the cited codes. Underpayment stays 0.85
  // and CobFollowup 0.5 even when citing CO-50. A denial citing CO-29 alone weighs 0.3, adding
  // CO-50 lifts it to 1, CO-16 gives 0.8, and CO-22, CO-45, PR-1, an unknown code or nothing cited
  // gives 0.5.
  const struct { std::vector<const CasAdjustment*> cited; T type; double weight; } cases[] = {
      {{co50}, T::Underpayment, 0.85}, {{}, T::Co45Zero, 0.7}, {{}, T::Downcode, 1}, {{}, T::GhostAr, 1},
      {{co50}, T::CobFollowup, 0.5}, {{}, T::Plb, 0.6},
      {{co29}, T::Denial, 0.3}, {{co29, co50}, T::Denial, 1}, {{co16}, T::Denial, 0.8},
      {{co22}, T::Denial, 0.5}, {{unknown}, T::PartialDenial, 0.5}, {{co45}, T::Denial, 0.5},
      {{pr1}, T::Denial, 0.5}, {{}, T::Denial, 0.5}, {{co45, co29}, T::FrontEndReject, 0.3},
  };
  for (const auto& c : cases) EXPECT_EQ(appealabilityWeight(c.cited, c.type), c.weight) << itemTypeName(c.type);
}

TEST(Classify, UrgencyAndLadders) {
  // Without a deadline, urgency is neutral at 1.
  EXPECT_EQ(urgencyFactor(std::nullopt), 1);
  EXPECT_TRUE(isLowerLevel("99213", "99214"));
  EXPECT_FALSE(isLowerLevel("99214", "99213"));
  EXPECT_TRUE(isLowerLevel("90834", "90837"));
  // 99213 and 90837 sit on different ladders, so neither counts as lower.
  EXPECT_FALSE(isLowerLevel("99213", "90837"));  // no common ladder
  EXPECT_FALSE(isLowerLevel("99213", "99213"));
}

TEST(Classify, ClaimPseudoLineIsNeverDowncodeByCodeNorUnderpaid) {
  // Paired with a submitted line of another code, the pseudo-line stays out of the
  // code comparison; CARC 186 still makes it a downcode.
  const auto sub = test::submissionFile("s1", {test::subClaim("P", 10000, "", {test::subLine("99214", 10000)})});
  // This remit claim has no service lines, so it is analyzed as the "(claim)" pseudo-line with a
  // claim-level CO-45.
  test::Clp claim = clp("P", "1", 10000, 4000);
  claim.adjustments = {cas("CO", "45", 6000)};
  auto a = test::run({test::remitFile("r1", {test::payment("ACME", "2026-02-01", {claim})})}, {sub});
  EXPECT_EQ(a.lines[0].procedure(), "(claim)");
  EXPECT_EQ(a.lines[0].submittedProcedure, "99214");
  // Although 99214 was submitted and "(claim)" came back, the pseudo-line is not compared by code
  // and stays Paid.
  EXPECT_EQ(a.lines[0].cls, LineClass::Paid);
  // Adding CARC 186 makes it a downcode, and the reason quotes the submitted code.
  claim.adjustments.push_back(cas("CO", "186", 0));
  a = test::run({test::remitFile("r1", {test::payment("ACME", "2026-02-01", {claim})})}, {sub});
  EXPECT_EQ(a.lines[0].cls, LineClass::Downcode);
  EXPECT_EQ(a.lines[0].reason, "Billed 99214, paid as (claim); CARC 186 level-of-care change.");
}

TEST(Classify, ItemsOfLikeLinesShareTheirTextsAndLists) {
  // A large analysis keeps one copy of what many items repeat: the cited codes,
  // the procedure with its modifiers and a denial's sentence; a line's id is
  // the end of its item's id. Claims P1 and P2 (in two files) are alike; P3
  // cites another remark.
  const auto denied = [](const char* pcn, const char* remark) {
    // Denied line with modifier 25 and the given remark, under claim status 4.
    test::Svc line = svc("99213", 10000, 0, {cas("CO", "50", 10000)});
    line.modifiers = {"25"};
    line.remarks = {remark};
    return clp(pcn, "4", 10000, 0, {line});
  };
  const auto a = test::run({test::remitFile("r1", {test::payment("ACME", "2026-02-01", {denied("P1", "N130")})}),
                            test::remitFile("r2", {test::payment("ACME", "2026-02-01",
                                                                 {denied("P2", "N130"), denied("P3", "N386")})})});
  ASSERT_EQ(a.items.size(), 3u);
  std::map<std::string_view, const RecoveryItem*> byPcn;
  for (const RecoveryItem& item : a.items) byPcn[item.pcn] = &item;
  const RecoveryItem& p1 = *byPcn.at("P1");
  const RecoveryItem& p2 = *byPcn.at("P2");
  const RecoveryItem& p3 = *byPcn.at("P3");
  using Codes = std::vector<std::string_view>;
  EXPECT_EQ(Codes(p1.codes.begin(), p1.codes.end()), (Codes{"CO-50", "N130"}));
  EXPECT_EQ(Codes(p3.codes.begin(), p3.codes.end()), (Codes{"CO-50", "N386"}));
  // P1 and P2 come from different files yet point at the same code list storage. P3's different
  // remark gets its own list.
  EXPECT_EQ(p1.codes.data(), p2.codes.data());
  EXPECT_NE(p1.codes.data(), p3.codes.data());
  EXPECT_EQ(p1.procedure, "99213-25");
  // The procedure text and the denial sentence are one shared copy across all three items.
  EXPECT_EQ(p1.procedure.data(), p3.procedure.data());
  EXPECT_EQ(p1.reason, "Denied CO-50: " + title("50") + ".");
  EXPECT_EQ(p1.reason.data(), p3.reason.data());
  for (const RecoveryItem* item : {&p1, &p2, &p3}) {
    ASSERT_TRUE(item->lineId() && item->claimId);
    EXPECT_EQ(*item->lineId(), std::string(*item->claimId) + ":l0");
    EXPECT_EQ(item->id, "denial:" + std::string(*item->lineId()));
    // The line id is a view into the item id just after the 7-character "denial:" prefix, so the
    // two share storage.
    EXPECT_EQ((*item->lineId()).data(), item->id.data() + 7);
  }
}

}  // namespace
}  // namespace qv
