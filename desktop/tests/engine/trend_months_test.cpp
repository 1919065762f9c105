// The trends view's live months: payments by payment month (else production
// month, else today's), their claims' denial rate and days to pay, and the
// recovery items with the reviewers' amounts.
#include <gtest/gtest.h>

#include <map>

#include "analysis_fixtures.h"
#include "views_data/trend_months.h"

namespace qv {
namespace {

using test::cas;
using test::clp;
using test::svc;

// Takes the claim by value and returns the changed copy, so the fixture can wrap a `clp(...)` call
// inline; the statement-from date is the claim's own date, used where no service line carries one.
test::Clp dated(test::Clp claim, const char* statementFrom) {
  claim.statementFrom = statementFrom;
  return claim;
}

// Dates only the first service line, so the claim needs at least one line; the January and
// February payments use this to set the date that days-to-pay counts from.
test::Clp lineDated(test::Clp claim, const char* serviceDate) {
  claim.serviceLines.front().serviceDate = serviceDate;
  return claim;
}

// `ran` holds one remittance file with four payments plus one submission; `work` maps an item
// index to its reviewer work item and stays empty unless a test fills it.
struct Trends : ::testing::Test {
  test::Ran ran;
  std::map<std::size_t, WorkItem> work;

  void SetUp() override {
    // J1 is denied (status 4, nothing paid, CO-197 over the whole charge) and J2 is paid, so
    // January's denial rate is 1 of 2 = 50%; their dates give 10 days (Jan 5 to Jan 15) and 45
    // days (Dec 1 to Jan 15).
    test::Pay january = test::payment("ACME", "2026-01-15",
                                      {dated(clp("J1", "4", 10000, 0, {svc("99213", 10000, 0, {cas("CO", "197", 10000)})}),
                                             "2026-01-05"),
                                       lineDated(clp("J2", "1", 8000, 8000, {svc("99214", 8000, 8000)}), "2025-12-01")});
    // Neither February claim gets a day count, so February has claims but no average days to pay.
    test::Pay february = test::payment(
        "ACME", "2026-02-10",
        {lineDated(clp("F1", "1", 100, 100, {svc("99212", 100, 100)}), "2024-12-01"),  // 436 days: left out
         lineDated(clp("F2", "1", 100, 100, {svc("99212", 100, 100)}), "2026-03-01")});  // before service: left out
    // The expected February deposits of -300 match the claims' 100 + 100 paid less this 500
    // adjustment.
    february.plbs = {{"WO", "R1", 500}};
    // No payment date, so the production date puts this payment in March.
    test::Pay produced = test::payment("ACME", "", {clp("P1", "1", 100, 100)});
    produced.productionDate = "2026-03-02";
    // Neither date is set, so today's month (April) takes it; the debit flag turns the 700 into
    // -700 deposits.
    test::Pay undated = test::payment("ACME", "", {clp("U1", "1", 100, 100)});
    undated.creditDebit = "D";
    undated.amount = 700;
    // A claim that no remittance pays, dated November 2025; it adds a month row with no claims.
    SubmissionFile sub = test::submissionFile("s1", {test::subClaim("G1", 12000, "2025-11-03", {test::subLine("90791", 12000, "2025-11-03")})});
    ran = test::run({test::remitFile("r1", {january, february, produced, undated})}, {std::move(sub)});
  }

  // The lookup reads `work` at call time, so a test that changes `work` must call this again to
  // see the change; today is fixed to 2026-04-20.
  std::vector<TrendMonth> months() {
    std::vector<const RemitFile*> files{&ran.remits[0]};
    return liveTrendMonths(files, ran, [&](std::size_t i) { return work.contains(i) ? &work.at(i) : nullptr; },
                           "2026-04-20");
  }

  // A linear search over the run's items; on a miss it records a failure and returns 0, so the
  // test keeps running.
  std::size_t itemOf(std::string_view pcn, RecoveryItemType type) const {
    for (std::size_t i = 0; i < ran.items.size(); ++i)
      if (ran.items[i].pcn == pcn && ran.items[i].type == type) return i;
    ADD_FAILURE() << "no item for " << pcn;
    return 0;
  }
};

TEST_F(Trends, SumsPaymentsByTheirPaymentMonth) {
  const auto rows = months();
  std::vector<std::string> names;
  for (const auto& m : rows) names.push_back(m.month);
  // The never-paid claim falls into its service month, the undated payment into today's.
  EXPECT_EQ(names, (std::vector<std::string>{"2025-11", "2026-01", "2026-02", "2026-03", "2026-04"}));

  // Index 1, because the unpaid November claim sorts first.
  const TrendMonth& jan = rows[1];
  EXPECT_EQ(jan.deposits, 8000);
  EXPECT_EQ(jan.plb, 0);
  EXPECT_EQ(jan.claims, 2);
  EXPECT_DOUBLE_EQ(jan.denialRate, 50);
  // The average of 10 and 45 is 27.5, which comes out as 28.
  EXPECT_EQ(jan.avgDaysToPay, 28);  // 10 and 45 days

  const TrendMonth& feb = rows[2];
  EXPECT_EQ(feb.claims, 2);
  EXPECT_EQ(feb.deposits, -300);
  EXPECT_EQ(feb.plb, 500);
  EXPECT_DOUBLE_EQ(feb.denialRate, 0);
  EXPECT_FALSE(feb.avgDaysToPay.has_value());

  // March holds only the payment dated by its production date.
  EXPECT_EQ(rows[3].claims, 1);
  EXPECT_FALSE(rows[3].avgDaysToPay.has_value());  // no payment date: no day count
  EXPECT_EQ(rows[4].deposits, -700);

  // The submitted claim opens its month but is not counted as a claim there.
  EXPECT_EQ(rows[0].claims, 0);
}

TEST_F(Trends, CountsWhatTheReviewersConfirmedAndRecovered) {
  const std::size_t denial = itemOf("J1", RecoveryItemType::Denial);
  const Cents recoverable = ran.items[denial].recoverable;
  ASSERT_GT(recoverable, 0);
  // The denial's recoverable amount is counted in January, the month of J1's payment.
  EXPECT_EQ(months()[1].recoverable, recoverable);
  EXPECT_EQ(months()[1].confirmed, 0);

  // Appealed with no amounts: the whole recoverable amount counts as confirmed, and nothing counts
  // as recovered.
  work[denial] = {WorkStatus::Appealed, std::nullopt, std::nullopt, std::nullopt, "2026-03-01T00:00:00.000Z"};
  EXPECT_EQ(months()[1].confirmed, recoverable);
  EXPECT_EQ(months()[1].recovered, 0);

  // Recovered with the reviewers' own amounts: those amounts replace the recoverable figure.
  work[denial] = {WorkStatus::Recovered, std::nullopt, Cents{4000}, Cents{2500}, "2026-03-02T00:00:00.000Z"};
  EXPECT_EQ(months()[1].confirmed, 4000);
  EXPECT_EQ(months()[1].recovered, 2500);
}

}  // namespace
}  // namespace qv
