#include "deadlines.h"

#include "../ingest/js_compat.h"

namespace qv {

namespace {

bool isWordChar(char c) noexcept {
  return isAsciiDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool containsWord(const std::string& text, const std::string& word) {
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const bool before = at == 0 || !isWordChar(text[at - 1]);
    const std::size_t end = at + word.size();
    const bool after = end == text.size() || !isWordChar(text[end]);
    if (before && after) return true;
  }
  return false;
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

bool PayerNameMatch::matches(std::string_view payerName) const {
  if (everyName) return true;
  const std::string name = jsIgnoreCaseFold(payerName);
  for (const auto& piece : anywhere)
    if (name.find(piece) != std::string::npos) return true;
  for (const auto& word : wholeWords)
    if (containsWord(name, word)) return true;
  return false;
}

const DeadlineRules& defaultDeadlineRules() {
  static const DeadlineRules rules = [] {
    DeadlineRules list(3);
    list[0].match.anywhere = {"MEDICARE", "NOVITAS", "NORIDIAN", "PALMETTO", "WISCONSIN PHYSICIANS", "FIRST COAST",
                              "NATIONAL GOVERNMENT SERVICES"};
    list[0].match.wholeWords = {"WPS", "CGS", "NGS"};
    list[0].label = "Medicare (FFS)";
    list[0].appealDays = 120;
    list[0].mailDays = 5;
    list[0].timelyFilingDays = 365;
    list[1].match.anywhere = {"MEDICAID", "MEDI-CAL"};
    list[1].label = "Medicaid (typical)";
    list[1].appealDays = 90;
    list[1].timelyFilingDays = 180;
    list[2].match.everyName = true;
    list[2].label = "Commercial default";
    list[2].appealDays = 180;
    list[2].timelyFilingDays = 90;
    return list;
  }();
  return rules;
}

DeadlineRules effectiveDeadlineRules(const std::vector<CustomPayerRule>& custom) {
  DeadlineRules rules;
  for (const auto& c : custom) {
    if (jsTrim(c.pattern).empty()) continue;
    DeadlineRule rule;
    rule.match.anywhere = {jsIgnoreCaseFold(c.pattern)};
    rule.label = "Custom: " + c.pattern;
    rule.appealDays = c.appealDays;
    rule.timelyFilingDays = c.timelyFilingDays;
    rules.push_back(std::move(rule));
  }
  const auto& defaults = defaultDeadlineRules();
  rules.insert(rules.end(), defaults.begin(), defaults.end());
  return rules;
}

const DeadlineRule& pickDeadlineRule(std::string_view payerName, std::string_view filingIndicator,
                                     const DeadlineRules& rules) {
  if (filingIndicator == "MB" || filingIndicator == "MA") {
    for (const auto& rule : rules)
      if (startsWith(rule.label, "Medicare")) return rule;
    return rules.front();
  }
  if (filingIndicator == "MC") {
    for (const auto& rule : rules)
      if (startsWith(rule.label, "Medicaid")) return rule;
    return rules.back();
  }
  for (const auto& rule : rules)
    if (rule.match.matches(payerName)) return rule;
  return rules.back();
}

}  // namespace qv
