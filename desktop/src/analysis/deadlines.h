// Payer deadline rules: appeal windows, mailing days and timely-filing limits, and
// the choice of a rule for a payer and claim filing indicator.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Which payer names a rule matches, case-insensitively. Patterns are literal
// text: nothing in them has a special meaning.
struct PayerNameMatch {
  bool everyName = false;              // matches every name, the empty one too
  std::vector<std::string> anywhere;   // found anywhere in the name
  std::vector<std::string> wholeWords; // found with no letter, digit or "_" on either side

  bool matches(std::string_view payerName) const;
};

struct DeadlineRule {
  PayerNameMatch match;
  std::string label;
  int appealDays = 0;
  int mailDays = 0;
  int timelyFilingDays = 0;
};

using DeadlineRules = std::vector<DeadlineRule>;

// A workspace's own payer rule as its settings hold it.
struct CustomPayerRule {
  std::string pattern;
  int appealDays = 0;
  int timelyFilingDays = 0;
};

// Medicare (FFS), Medicaid (typical), Commercial default, in that order.
const DeadlineRules& defaultDeadlineRules();

// The custom rules with a non-blank pattern, in their order, followed by the
// default rules.
DeadlineRules effectiveDeadlineRules(const std::vector<CustomPayerRule>& custom);

// The rule for a payer and a claim filing indicator (empty when none). The list
// must not be empty.
const DeadlineRule& pickDeadlineRule(std::string_view payerName, std::string_view filingIndicator,
                                     const DeadlineRules& rules);

}  // namespace qv
