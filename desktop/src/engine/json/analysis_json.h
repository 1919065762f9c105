// JSON form of the analysis: the result as the front end reads it, the options
// and fee-schedule rows it sends, and the constant tables the views show.
#pragma once

#include <nlohmann/json.hpp>

#include "../../analysis/analysis_records.h"
#include "../../analysis/pricing.h"
#include "json_writer.h"

namespace qv {

void writeJson(JsonWriter& w, const Analysis& analysis);
// What the page holds of a kept analysis: its handle and the small parts whole
// (summary, payers, baselines, patterns, prompt-pay candidates, match summary,
// counts per item type, the number of issues of the payments of `remits`, the
// files it was made from); the lines and items stay in the engine.
void writeOverview(JsonWriter& w, const Analysis& analysis, std::uint32_t handle,
                   const std::vector<const RemitFile*>& remits);
void writeJson(JsonWriter& w, const AnalysisLine& line);
void writeJson(JsonWriter& w, const RecoveryItem& item);

// What a view shows of an item in place of its own values: the PCN and the
// reason through the redactor. A view shows the patient key for display under
// a name of its own, so the key itself is left out.
struct ShownItem {
  std::string_view pcn;
  std::string_view reason;
};
// The members of the item's object (without its braces), as writeJson writes
// them, or with `shown`'s PCN and reason and without the patient key.
void writeItemFields(JsonWriter& w, const RecoveryItem& item, const ShownItem* shown = nullptr);
// A prompt-pay candidate, with the PCN a view shows in place of its own.
void writeJson(JsonWriter& w, const PromptPayCandidate& candidate, std::optional<std::string_view> shownPcn = {});
void writeJson(JsonWriter& w, const FeeScheduleRow& row);
// {rows, columnsFound, columns, skipped, repeated}: the rates, whether the
// header names a procedure and an amount column, the header cells read (empty
// for a column not found), the rows left out, and the rates that repeat an
// earlier one ({count, rows: [{row, earlier}]}).
void writeJson(JsonWriter& w, const FeeScheduleImport& read);
void writeJson(JsonWriter& w, const MpfsSettings& settings);

// The label tables, the Medicare pricing tables and the default settings.
void writeAnalysisTables(JsonWriter& w);

// Reads the options object the front end sends (every field optional; null or
// absent takes the default). Acknowledgement files are resolved by the caller.
// Raises ArgumentError for a field of the wrong kind.
AnalysisOptions readAnalysisOptions(const nlohmann::json& options);
FeeScheduleRow readFeeScheduleRow(const nlohmann::json& row);
MpfsSettings readMpfsSettings(const nlohmann::json& settings);

}  // namespace qv
