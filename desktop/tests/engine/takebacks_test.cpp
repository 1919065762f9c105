// Provider-level takebacks: which PLB adjustments become items, the lookback
// rule, the sentences and the deadline.
#include <gtest/gtest.h>

#include "analysis_fixtures.h"

namespace qv {
namespace {

using test::clp;
using test::svc;

// One ACME payment of 2026-02-01 with an old and a recent claim, and the given PLB adjustments.
test::Ran takebacks(std::vector<test::PlbAdj> plbs, const char* paymentDate = "2026-02-01") {
  test::Clp old = clp("OLD", "1", 10000, 10000, {svc("99213", 10000, 10000)});
  old.payerClaimControl = "oldicn";
  old.statementFrom = "2025-01-01";  // 396 days before the payment
  test::Clp recent = clp("NEW", "1", 10000, 10000, {svc("99213", 10000, 10000)});
  recent.payerClaimControl = "NEWICN";
  recent.statementFrom = "2026-01-10";
  test::Pay p = test::payment("ACME", paymentDate, {old, recent});
  p.plbs = std::move(plbs);
  return test::run({test::remitFile("r1", {p})});
}

TEST(ProviderLevelItems, LookbackDecidesWhatIsRecoverable) {
  const struct {
    test::PlbAdj plb;
    Cents recoverable;
    double appealability;
    const char* ruleLabel;
    const char* reason;
  } cases[] = {
      {{"WO", "OldIcn", 30000}, 30000, 0.85, "Lookback >365d",
       "PLB WO takeback of $300.00 (ref OldIcn) exceeds 365-day lookback window \u2014 dispute recovery."},
      {{"WO", "NEWICN", 30000}, 0, 0.6, "Commercial default",
       "PLB WO offset of $300.00 (ref NEWICN) reduced this deposit."},
      {{"FB", "", 30000}, 30000, 0.6, "Commercial default",
       "PLB FB offset of $300.00 with no claim reference reduced this deposit."},
      {{"72", "UNKNOWN", 1234}, 0, 0.6, "Commercial default",
       "PLB 72 offset of $12.34 (ref UNKNOWN) reduced this deposit."},
  };
  for (const auto& c : cases) {
    const auto a = takebacks({c.plb});
    ASSERT_EQ(a.items.size(), 1u) << c.reason;
    const RecoveryItem& item = a.items[0];
    EXPECT_EQ(item.type, RecoveryItemType::Plb);
    EXPECT_EQ(item.id, "plb:r1:t0:" + std::to_string(a.remits[0].payments[0].plbs[0].segmentIndex) + ":0");
    EXPECT_EQ(item.recoverable, c.recoverable) << c.reason;
    EXPECT_EQ(item.appealability, c.appealability) << c.reason;
    EXPECT_EQ(item.ruleLabel, c.ruleLabel) << c.reason;
    EXPECT_EQ(item.reason, c.reason);
    EXPECT_EQ(item.score, static_cast<double>(c.recoverable) * c.appealability);
    EXPECT_EQ(item.pcn, c.plb.reference);
    EXPECT_EQ(item.procedure, "PLB " + c.plb.reason);
    EXPECT_EQ(test::strings(item.codes), std::vector<std::string>{"PLB-" + c.plb.reason});
    EXPECT_EQ(item.paid, -c.plb.amount);
    EXPECT_EQ(item.billed, 0);
    EXPECT_EQ(item.serviceDate, "2026-02-01");
    EXPECT_EQ(item.deadline, "2026-07-31");
    EXPECT_EQ(item.daysLeft, 152);
    EXPECT_EQ(item.paymentId, "r1:t0");
    EXPECT_FALSE(item.claimId || item.lineId() || item.submittedId || item.allowed || item.expected);
  }
}

TEST(ProviderLevelItems, OnlyPositiveTakebackReasons) {
  const auto a = takebacks({{"L6", "OLDICN", -1234}, {"CV", "", 1000}, {"WO", "", 0}, {"J1", "", 500}});
  ASSERT_EQ(a.items.size(), 1u);
  EXPECT_EQ(a.items[0].procedure, "PLB J1");
}

TEST(ProviderLevelItems, FiscalPeriodBeyondTheLookbackAndPassedDeadlines) {
  // No claim carries the reference: a fiscal period date beyond the lookback decides.
  test::Pay p = test::payment("ACME", "2026-02-01", {});
  p.plbs = {{"WO", "GONE", 5000}};
  std::string text = test::x12Text({p});
  text.replace(text.find("*20261231*"), 10, "*20240101*");
  RemitFile file = parse835(text, "r1.835", {"r1", std::nullopt});
  AnalysisOptions options;
  options.today = "2026-03-01";
  Analysis a = analyze({&file}, {}, options);
  ASSERT_EQ(a.items.size(), 1u);
  EXPECT_EQ(a.items[0].recoverable, 5000);
  EXPECT_EQ(a.items[0].appealability, 0.85);
  options.lookbackDays = 800;  // 2024-01-01 is 762 days back
  a = analyze({&file}, {}, options);
  EXPECT_EQ(a.items[0].recoverable, 0);

  // A passed deadline keeps the amount, with the urgency of an expired item.
  const auto late = takebacks({{"WO", "", 30000}}, "2025-06-01");
  const RecoveryItem& item = late.items[0];
  EXPECT_TRUE(item.expired);
  EXPECT_EQ(item.urgency, 0.1);
  EXPECT_EQ(item.recoverable, 30000);
  EXPECT_EQ(item.score, 30000 * 0.6 * 0.1);
}

TEST(ProviderLevelItems, APayerWithoutANameKeepsAnEmptyPayerText) {
  test::Pay p = test::payment("", "2026-02-01", {});
  p.plbs = {{"WO", "", 1000}};
  const auto a = test::run({test::remitFile("r1", {p})});
  ASSERT_EQ(a.items.size(), 1u);
  EXPECT_EQ(a.items[0].payer, "");
  ASSERT_EQ(a.payers.size(), 2u);
  EXPECT_EQ(a.payers[1].payer, "");
  EXPECT_EQ(a.payers[1].recoverable, 1000);
  EXPECT_EQ(a.payers[0].payer, "Unknown payer");
}

}  // namespace
}  // namespace qv
