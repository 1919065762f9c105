// Claim adjustment reason codes (CARC): the compiled-in table with each code's
// plain-English title, work category, usual CAS groups, optional advice and CAQH
// CORE business scenario; the category labels and advice; the CORE scenarios; and
// the names of the CAS group codes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "named_code.h"

namespace qv {

// What kind of problem a CARC is for the biller, in display order.
enum class CarcCategory : std::uint8_t { patient, contractual, rebill, appeal, cob, eligibility, info };

inline constexpr std::size_t kCarcCategoryCount = 7;

constexpr std::size_t categoryIndex(CarcCategory category) { return static_cast<std::size_t>(category); }

// The category's key as written in JSON ("patient", "contractual", ...).
inline constexpr std::array<std::string_view, kCarcCategoryCount> carcCategoryKeys = {
    "patient", "contractual", "rebill", "appeal", "cob", "eligibility", "info"};

inline constexpr std::array<std::string_view, kCarcCategoryCount> carcCategoryLabels = {
    "Bill patient",
    "Contractual — audit for underpayment",
    "Fix & rebill",
    "Appealable",
    "Other payer / COB",
    "Eligibility",
    "Informational",
};

inline constexpr std::array<std::string_view, kCarcCategoryCount> carcCategoryAdvice = {
    "Transfer the balance to patient responsibility and send a statement.",
    "Usually a contractual write-off. Compare the allowed amount to your contract or to this payer's historical "
    "allowed before writing it off.",
    "Correct the data on the claim and submit a corrected/replacement claim (frequency code 7). This normally does "
    "not require a formal appeal.",
    "Gather documentation (notes, authorization, policy citation) and file an appeal/reconsideration before the "
    "payer's deadline.",
    "Verify coordination of benefits with the patient and bill the correct primary payer first.",
    "Re-verify eligibility for the date of service; correct member info or locate active coverage.",
    "Informational — no action needed unless the amount is unexpected.",
};

constexpr std::string_view carcCategoryKey(CarcCategory category) { return carcCategoryKeys[categoryIndex(category)]; }
constexpr std::string_view carcCategoryLabel(CarcCategory category) {
  return carcCategoryLabels[categoryIndex(category)];
}
constexpr std::string_view carcCategoryAdviceText(CarcCategory category) {
  return carcCategoryAdvice[categoryIndex(category)];
}

// The category whose key is exactly `key`.
std::optional<CarcCategory> parseCarcCategory(std::string_view key);

// One CAQH CORE business scenario.
struct CoreScenario {
  std::string_view id;  // S1 to S4
  std::string_view label;
  std::string_view summary;
};

inline constexpr std::array<CoreScenario, 4> coreScenarios = {{
    {"S1", "CORE Scenario 1: Additional Info",
     "Missing or incomplete claim data, records, or attachments required to adjudicate."},
    {"S2", "CORE Scenario 2: Eligibility / Coverage",
     "Member coverage, benefit plan eligibility, or coordination-of-benefits mismatch."},
    {"S3", "CORE Scenario 3: Prior Auth / Referral",
     "Missing, expired, exceeded, or mismatched precertification, authorization, or referral."},
    {"S4", "CORE Scenario 4: Billed / Bundled Service",
     "Procedure, modifier, frequency, bundling, or medical-necessity edit on the billed line."},
}};

// The scenario whose id is exactly `id`, or null.
const CoreScenario* findCoreScenario(std::string_view id);

// The names of the CAS group codes (CAS01).
inline constexpr std::array<NamedCode, 5> casGroupLabels = {{
    {"CO", "Contractual Obligation — provider write-off, cannot bill patient"},
    {"PR", "Patient Responsibility — may bill the patient"},
    {"OA", "Other Adjustment — neither party specifically"},
    {"PI", "Payer Initiated reduction"},
    {"CR", "Correction / reversal of a prior claim"},
}};

// The name of a CAS group code, matched exactly (a lower-case "pr" has none).
constexpr std::optional<std::string_view> casGroupLabel(std::string_view group) {
  return nameOf(casGroupLabels, group);
}

// The CAS group codes that normally come with a CARC, in display order.
struct CasGroupList {
  std::array<std::string_view, 2> codes{};
  std::uint8_t count = 0;

  constexpr const std::string_view* begin() const { return codes.data(); }
  constexpr const std::string_view* end() const { return codes.data() + count; }
  constexpr std::size_t size() const { return count; }
  constexpr std::string_view operator[](std::size_t i) const { return codes[i]; }
};

// One row of carcTable.
struct CarcEntry {
  std::string_view code;
  std::string_view title;
  CarcCategory category = CarcCategory::info;
  CasGroupList groups;
  std::optional<std::string_view> action;        // advice specific to this code
  std::optional<std::string_view> coreScenario;  // S1 to S4

  // Row-building helpers for the table: the groups (CO alone unless set), the
  // code's own advice and its CORE scenario.
  constexpr CarcEntry withGroups(std::string_view first, std::string_view second = {}) const {
    CarcEntry e = *this;
    e.groups = second.empty() ? CasGroupList{{first, {}}, 1} : CasGroupList{{first, second}, 2};
    return e;
  }
  constexpr CarcEntry withAction(std::string_view text) const {
    CarcEntry e = *this;
    e.action = text;
    return e;
  }
  constexpr CarcEntry withScenario(std::string_view id) const {
    CarcEntry e = *this;
    e.coreScenario = id;
    return e;
  }
};

// A table row with groups CO alone, no advice of its own and no scenario.
constexpr CarcEntry carcRow(std::string_view code, std::string_view title, CarcCategory category) {
  return CarcEntry{code, title, category, CasGroupList{{"CO", {}}, 1}, std::nullopt, std::nullopt};
}

inline constexpr std::size_t kCarcTableSize = 369;

// Every CARC the product explains, in the published order: 1 to 305, then the
// letter codes. No code occurs twice.
extern const std::array<CarcEntry, kCarcTableSize> carcTable;

// The entry for a CARC: the code is upper-cased (not trimmed) and looked up in an
// index built once over carcTable. Null for a code the table does not hold.
const CarcEntry* lookupCarc(std::string_view code);

// The advice for a CARC: its own when it has one, else its category's.
constexpr std::string_view carcAdvice(const CarcEntry& entry) {
  return entry.action ? *entry.action : carcCategoryAdviceText(entry.category);
}

}  // namespace qv
