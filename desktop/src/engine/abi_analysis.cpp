// Exports of the analysis: the analysis itself, fee-schedule import, Medicare
// prices and the constant tables the views show.
#include "../analysis/analyze.h"
#include "../analysis/pricing.h"
#include "abi.h"
#include "analysis_json.h"
#include "handle_args.h"

using qv::JsonWriter;

// args: {remits: [handle], submissions?: [handle], acks?: [handle], options?}:
// the analysis of the held remittance and submission files (with the held
// acknowledgement files) under the options; see readAnalysisOptions.
QV_ENTRY(qv_analyze) {
  const auto remits = qv::abi::remitFiles(args, "remits");
  const auto submissions = qv::abi::submissionFiles(args, "submissions");
  qv::AnalysisOptions options =
      qv::readAnalysisOptions(args.json().contains("options") ? args.json()["options"] : nlohmann::json());
  options.acks = qv::abi::ackFiles(args, "acks");
  const qv::Analysis analysis = qv::analyze(remits, submissions, options);
  JsonWriter w;
  qv::writeJson(w, analysis);
  return w.take();
}

// payload: the CSV text. The contract rates found in it.
QV_ENTRY(qv_parse_fee_schedule_csv) {
  JsonWriter w;
  w.beginArray();
  for (const auto& row : qv::parseFeeScheduleCsv(args.payloadText())) qv::writeJson(w, row);
  w.endArray();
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
