// What the page holds of a kept analysis: the overview's counts that the
// analysis itself does not carry.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "analysis_fixtures.h"
#include "engine/json/analysis_json.h"

namespace qv {
namespace {

TEST(AnalysisOverview, CountsTheIssuesOfThePaymentsOfItsFiles) {
  // BPR02 says 50.00 where the claims paid 80.00: the payment does not balance.
  test::Pay off = test::payment("ACME", "2026-02-01", {test::clp("P1", "1", 10000, 8000, {test::svc("99213", 10000, 8000, {test::cas("CO", "45", 2000)})})});
  off.amount = 5000;
  test::Pay fine = test::payment("ZETA", "2026-02-01", {test::clp("P2", "1", 100, 100, {test::svc("99213", 100, 100)})});
  const auto ran = test::run({test::remitFile("r1", {off, fine})});
  std::vector<const RemitFile*> files{&ran.remits[0]};
  const std::size_t issues = ran.remits[0].payments[0].issues.size();
  ASSERT_GT(issues, 0u);
  EXPECT_TRUE(ran.remits[0].payments[1].issues.empty());

  JsonWriter w;
  writeOverview(w, ran, 7, files);
  const auto overview = nlohmann::json::parse(w.take());
  EXPECT_EQ(overview["handle"], 7);
  EXPECT_EQ(overview["paymentIssues"], issues);
  EXPECT_EQ(overview["summary"]["unbalancedPayments"], 1);
}

}  // namespace
}  // namespace qv
