// Payer baselines (a payer's usual allowed amount for a code), payer
// allowed-to-charge ratios, systemic patterns and prompt-pay candidates.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "../ingest/money.h"
#include "analysis_records.h"
#include "helpers.h"

namespace qv {

struct AnalysisRun;

// The most frequent value when it occurs at least twice and no other value occurs
// as often; none otherwise.
std::optional<Cents> modeOf(const std::vector<Cents>& values);
// The middle value; for an even count the mean of the two middle values rounded
// to whole cents, halves up. 0 for no values.
Cents medianOf(std::vector<Cents> values);

// Payer in upper case, "|", procedure, "|", modifiers sorted and joined by ",".
std::string baselineKey(std::string_view payer, std::string_view procedure, std::span<const std::string_view> modifiers);
// The same for a payer text already in upper case, written over `out` (callers
// reuse one text for their look-ups).
void writeBaselineKey(std::string& out, std::string_view upperPayer, std::string_view procedure,
                      std::span<const std::string_view> modifiers);

// The baselines of one run by key, and the payer ratios by payer text.
struct BaselineIndex {
  std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>> byKey;  // into Analysis::baselines
  std::unordered_map<std::string, double, TextHash, std::equal_to<>> payerRatio;
};

// Builds the baselines (into run.result.baselines) and payer ratios from the lines.
void buildBaselines(AnalysisRun& run);

}  // namespace qv
