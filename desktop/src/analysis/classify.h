// Line classification and the recovery items made from lines: denial tests,
// expected amounts, appealability, urgency and score.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis_records.h"

namespace qv {

struct AnalysisRun;
struct CarcEntry;

// CARCs that never count as a denial.
extern const std::vector<std::string_view> nonDenialCarcs;
// Evaluation-and-management code ladders, lowest level first.
extern const std::vector<std::vector<std::string_view>> emLadders;

// True for a positive non-PR adjustment whose CARC is neither listed in
// nonDenialCarcs nor of a contractual, patient, info or cob category.
bool isDenialAdjustment(const CasAdjustment& adjustment);
// The same test without the amount: a positive adjustment of this group and
// CARC (whose row of the code table is `entry`, if any) is a denial.
bool isDenialCode(std::string_view group, std::string_view carc, const CarcEntry* entry);

// How likely an item of this type, citing these adjustments, is to be recovered.
double appealabilityWeight(std::span<const CasAdjustment* const> cited, RecoveryItemType type);

// The score factor for the days left before the deadline (none: 1).
double urgencyFactor(std::optional<std::int64_t> daysLeft) noexcept;

// True when the paid code stands below the billed code on their common ladder.
bool isLowerLevel(std::string_view paidCode, std::string_view billedCode);

// The units a text names (SVC05, SVC07, SV104...) when it is a number above
// 0; none otherwise.
std::optional<double> unitsOf(std::string_view text);
// How many units of service a service line's amounts stand for, in
// thousandths, from its SVC05 (units paid; empty: 1) and SVC07 (units
// billed): the units paid when above 0, else the units billed when above 0,
// else 1 (1000).
std::uint32_t lineUnitsMilli(std::string_view unitsPaid, std::string_view unitsBilled);
// A rate per unit for `units` units, and the share of one unit in an amount
// for `units` units, each to the nearest cent (halves up); one unit leaves the
// amount as it is.
Cents forUnits(Cents perUnit, double units);
Cents perUnit(Cents amount, double units);

// An expected allowed amount with the evidence behind it.
struct ExpectedAmount {
  Cents cents = 0;
  EvidenceTier tier = EvidenceTier::Statistical;
  std::optional<std::string_view> label;  // contract and Medicare prices only; points into the run's Pricer
};

// Contract or Medicare price, else the payer's baseline for the code (with, then
// without modifiers), else the payer's allowed-to-charge ratio times the charge.
// Prices and baselines are rates per unit, given here for `units` units; the
// ratio applies to the charge, which already covers them.
std::optional<ExpectedAmount> lookupExpected(const AnalysisRun& run, std::string_view payer,
                                             std::string_view filingIndicator, std::string_view procedure,
                                             std::span<const std::string_view> modifiers, Cents charge,
                                             std::string_view serviceDate, double units);

// Classifies every line in order and appends its line item, if any.
void classifyLines(AnalysisRun& run);

}  // namespace qv
