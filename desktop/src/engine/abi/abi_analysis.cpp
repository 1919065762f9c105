// Exports of the analysis: the analysis itself, fee-schedule import, Medicare
// prices and the constant tables the views show.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "../../analysis/analyze.h"
#include "../../analysis/pricing.h"
#include "../../ingest/js_compat.h"
#include "../../ingest/decode_bytes.h"
#include "abi.h"
#include "../json/analysis_json.h"
#include "handle_args.h"
#include "store.h"

using qv::JsonWriter;

namespace {

// The fee schedule kept for the page's analyses, indexed once, under its key
// (0 while none is kept); the next one kept replaces it.
struct KeptFeeSchedule {
  std::int64_t key = 0;
  std::shared_ptr<const qv::ContractRates> rates;
};

KeptFeeSchedule& keptFeeSchedule() {
  static KeptFeeSchedule kept;
  return kept;
}

// The kept schedule that options.feeScheduleKey names.
std::shared_ptr<const qv::ContractRates> keptRates(const nlohmann::json& key) {
  const auto number = qv::abi::wholeNumberOf(key);
  if (!number) throw qv::abi::ArgumentError("options.feeScheduleKey must be a whole number");
  const KeptFeeSchedule& kept = keptFeeSchedule();
  if (kept.key == 0 || *number != kept.key)
    throw qv::abi::ArgumentError("no fee schedule is held under key " + std::to_string(*number));
  return kept.rates;
}

// args: {remits: [handle], submissions?: [handle], acks?: [handle], options?}:
// the analysis of the held remittance and submission files (with the held
// acknowledgement files) under the options; see readAnalysisOptions. The
// options name the contract rates either as rows (feeSchedule) or as the key
// of the schedule the engine keeps (feeScheduleKey).
qv::Analysis analyzeHeld(const qv::abi::Args& args) {
  const auto remits = qv::abi::remitFiles(args, "remits");
  const auto submissions = qv::abi::submissionFiles(args, "submissions");
  const nlohmann::json& json = args.json().contains("options") ? args.json()["options"] : nlohmann::json();
  qv::AnalysisOptions options = qv::readAnalysisOptions(json);
  if (json.is_object() && json.contains("feeScheduleKey") && !json["feeScheduleKey"].is_null()) {
    if (!options.feeSchedule.empty())
      throw qv::abi::ArgumentError("options.feeSchedule and options.feeScheduleKey cannot both be given");
    options.contractRates = keptRates(json["feeScheduleKey"]);
  }
  options.acks = qv::abi::ackFiles(args, "acks");
  return qv::analyze(remits, submissions, options);
}

// The handle of the kept analysis; the next kept analysis replaces it.
qv::EngineHandle& keptAnalysis() {
  static qv::EngineHandle handle = 0;
  return handle;
}

}  // namespace

// The whole analysis as JSON (see analyzeHeld for the arguments).
QV_ENTRY(qv_analyze) {
  const qv::Analysis analysis = analyzeHeld(args);
  JsonWriter w;
  qv::writeJson(w, analysis);
  return w.take();
}

// The analysis kept in the engine under a new handle, which replaces (and
// releases) the one kept before; answers its overview (see writeOverview).
// Arguments as qv_analyze.
QV_ENTRY(qv_analyze_keep) {
  // The analysis kept before goes first, so that two are never held at once
  // (with hundreds of files each takes about twice the files' own size), and
  // files released since are freed before the new one is computed.
  qv::EngineStore& store = qv::engineStore();
  if (keptAnalysis() != 0) store.release(std::exchange(keptAnalysis(), 0));
  auto analysis = std::make_shared<const qv::Analysis>(analyzeHeld(args));
  // The analysis holds its files, so that releasing one of their handles
  // leaves the kept records valid.
  const qv::AnalysisSources sources{qv::abi::handleList(args, "remits"), qv::abi::handleList(args, "submissions"),
                                    qv::abi::handleList(args, "acks")};
  keptAnalysis() = store.keepAnalysis(analysis, sources);
  JsonWriter w;
  qv::writeOverview(w, *analysis, keptAnalysis(), store.analysedRemits(keptAnalysis()));
  return w.take();
}

// payload: the schedule's rows as JSON text (a list of FeeScheduleRow): kept,
// indexed, for the analyses that name its key, in place of the one kept before;
// answers {key, rows}. The rows come as the payload, one text, rather than as
// arguments: the page hands a schedule of many rows over as a text, which costs
// it far less than the rows themselves.
QV_ENTRY(qv_keep_fee_schedule) {
  const std::string_view text = args.payloadText();
  const std::optional<std::string> wellFormed = qv::jsonWithWellFormedEscapes(text);
  nlohmann::json list = nlohmann::json::parse(wellFormed ? std::string_view(*wellFormed) : text, nullptr, false);
  if (list.is_discarded() || !list.is_array()) throw qv::abi::ArgumentError("the fee schedule must be a JSON list of rows");
  qv::FeeSchedule rows;
  rows.reserve(list.size());
  for (const auto& row : list) rows.push_back(qv::readFeeScheduleRow(row));
  list = nullptr;
  KeptFeeSchedule& kept = keptFeeSchedule();
  // The schedule kept before goes first, so that two are never held at once.
  kept = {};
  static std::int64_t lastKey = 0;
  kept.rates = std::make_shared<const qv::ContractRates>(rows);
  kept.key = ++lastKey;
  JsonWriter w;
  w.beginObject().field("key", kept.key).field("rows", static_cast<std::int64_t>(rows.size())).endObject();
  return w.take();
}

// payload: the CSV file's bytes (or its text), decoded as every file is. The
// contract rates found in it, whether its header names a procedure and an
// amount column, and the rows it left out.
QV_ENTRY(qv_parse_fee_schedule_csv) {
  const qv::DecodedText decoded = qv::decodeText(qv::bytesOf(args.payloadText()));
  JsonWriter w;
  qv::writeJson(w, qv::readFeeScheduleCsv(decoded.text, decoded.strayLines));
  return w.take();
}

// args: {procedure, settings?}: the Medicare price in cents, or null for a code
// outside the built-in table. Missing settings fields take their defaults.
QV_ENTRY(qv_mpfs_price) {
  const std::string procedure = args.requiredString("procedure");
  const qv::MpfsSettings settings =
      args.has("settings") ? qv::readMpfsSettings(args.json()["settings"]) : qv::defaultMpfsSettings;
  JsonWriter w;
  if (const auto cents = qv::mpfsPrice(procedure, settings)) w.value(*cents);
  else w.null();
  return w.take();
}

// The label tables, the Medicare pricing tables and the default settings.
QV_ENTRY(qv_analysis_tables) {
  (void)args;
  JsonWriter w;
  qv::writeAnalysisTables(w);
  return w.take();
}
