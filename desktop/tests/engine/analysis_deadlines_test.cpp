// Deadline rules, their choice and the shared date and patient-key helpers.
#include <gtest/gtest.h>

#include "analysis/deadlines.h"
#include "analysis/helpers.h"

namespace qv {
namespace {

TEST(PickDeadlineRule, ByFilingIndicatorThenPayerName) {
  const auto& rules = defaultDeadlineRules();
  const struct { const char* payer; const char* filing; const char* label; } cases[] = {
      {"ACME BENEFITS", "MB", "Medicare (FFS)"},
      {"ACME BENEFITS", "MA", "Medicare (FFS)"},
      {"ACME BENEFITS", "MC", "Medicaid (typical)"},
      {"MEDICARE PART B", "MC", "Medicaid (typical)"},
      {"MEDI-CAL", "", "Medicaid (typical)"},
      {"state medicaid", "CI", "Medicaid (typical)"},
      {"NGS HEALTH", "", "Medicare (FFS)"},
      {"J15-CGS", "", "Medicare (FFS)"},
      {"wps", "", "Medicare (FFS)"},
      {"SAVINGS", "", "Commercial default"},
      {"WPS_CLAIMS", "", "Commercial default"},
      {"Wisconsin Physicians Service", "", "Medicare (FFS)"},
      {"Palmetto GBA", "", "Medicare (FFS)"},
      {"", "", "Commercial default"},
  };
  for (const auto& c : cases) EXPECT_EQ(pickDeadlineRule(c.payer, c.filing, rules).label, c.label) << c.payer;
  const auto& medicare = rules[0];
  EXPECT_EQ(medicare.appealDays + medicare.mailDays, 125);
  EXPECT_EQ(rules[1].appealDays, 90);
  EXPECT_EQ(rules[2].timelyFilingDays, 90);
}

TEST(PickDeadlineRule, CustomRulesAreLiteralAndComeFirst) {
  const auto rules = effectiveDeadlineRules({{"acme", 60, 120}, {"a.b", 30, 30}, {"   ", 1, 1}, {"(x)", 10, 10}});
  ASSERT_EQ(rules.size(), 6u);  // blank pattern dropped
  const auto& acme = pickDeadlineRule("ACME BETTER HEALTH", "", rules);
  EXPECT_EQ(acme.label, "Custom: acme");
  EXPECT_EQ(acme.appealDays, 60);
  EXPECT_EQ(acme.mailDays, 0);
  EXPECT_EQ(acme.timelyFilingDays, 120);
  EXPECT_EQ(pickDeadlineRule("ACME BETTER HEALTH", "MB", rules).label, "Medicare (FFS)");
  EXPECT_EQ(pickDeadlineRule("ACME BETTER HEALTH", "MC", rules).label, "Medicaid (typical)");
  EXPECT_EQ(pickDeadlineRule("PLAN A.B", "", rules).label, "Custom: a.b");
  EXPECT_EQ(pickDeadlineRule("PLAN AXB", "", rules).label, "Commercial default");
  EXPECT_EQ(pickDeadlineRule("THE (X) PLAN", "", rules).label, "Custom: (x)");
  EXPECT_EQ(pickDeadlineRule("THE X PLAN", "", rules).label, "Commercial default");
  // Case folding as a case-insensitive pattern does it: one character for one.
  const auto accents = effectiveDeadlineRules({{"m\xC3\xBCller", 1, 1}, {"stra\xC3\x9F" "e", 2, 2}});
  EXPECT_EQ(pickDeadlineRule("M\xC3\x9CLLER PLAN", "", accents).appealDays, 1);
  EXPECT_EQ(pickDeadlineRule("STRASSE PLAN", "", accents).label, "Commercial default");
  // The pattern is kept as typed in the label, blanks included.
  EXPECT_EQ(effectiveDeadlineRules({{" acme ", 1, 1}}).front().label, "Custom:  acme ");
}

TEST(PickDeadlineRule, FallsBackWhenTheListLacksTheNamedRule) {
  DeadlineRules only = effectiveDeadlineRules({{"zeta", 10, 20}, {"beta", 30, 40}});
  only.resize(2);  // no defaults
  EXPECT_EQ(pickDeadlineRule("X", "MB", only).label, "Custom: zeta");
  EXPECT_EQ(pickDeadlineRule("X", "MC", only).label, "Custom: beta");
  EXPECT_EQ(pickDeadlineRule("X", "", only).label, "Custom: beta");
}

TEST(DateHelpers, DayArithmeticInUtc) {
  EXPECT_EQ(addDays("2026-01-10", 180), "2026-07-09");
  EXPECT_EQ(daysBetween("2026-07-09", "2026-07-09"), 0);
  EXPECT_EQ(daysBetween("2026-07-10", "2026-07-09"), -1);
  EXPECT_EQ(daysBetween("2024-02-28", "2024-03-01"), 2);
  EXPECT_EQ(daysBetween("2025-12-31", "2026-01-01"), 1);
  EXPECT_EQ(addDays("2026-03-01", -1), "2026-02-28");
  EXPECT_EQ(addDays("2024-12-31", 365), "2025-12-31");
  // Out-of-range fields carry over as a calendar would.
  EXPECT_EQ(daysBetween("2026-01-31", "2026-02-31"), 31);
  EXPECT_EQ(daysBetween("2025-12-01", "2026-00-01"), 0);
  const std::string today = todayIso();
  EXPECT_TRUE(isIsoDate(today)) << today;
}

TEST(DateHelpers, PatientKey) {
  EXPECT_EQ(makePatientKey("Doe", "jane"), "DOE|J");
  EXPECT_EQ(makePatientKey("  Doe ", ""), "DOE|");
  EXPECT_EQ(makePatientKey("", ""), "|");
  EXPECT_EQ(makePatientKey("m\xC3\xBCller", " \xC3\xA9mile"), "M\xC3\x9CLLER|\xC3\x89");
}

}  // namespace
}  // namespace qv
