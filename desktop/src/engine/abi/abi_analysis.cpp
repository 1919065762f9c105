// Exports of the analysis: the analysis itself, fee-schedule import, Medicare
// prices and the constant tables the views show.
#include <utility>

#include "../../analysis/analyze.h"
#include "../../analysis/pricing.h"
#include "abi.h"
#include "../json/analysis_json.h"
#include "handle_args.h"
#include "store.h"

using qv::JsonWriter;

namespace {

// args: {remits: [handle], submissions?: [handle], acks?: [handle], options?}:
// the analysis of the held remittance and submission files (with the held
// acknowledgement files) under the options; see readAnalysisOptions.
qv::Analysis analyzeHeld(const qv::abi::Args& args) {
  const auto remits = qv::abi::remitFiles(args, "remits");
  const auto submissions = qv::abi::submissionFiles(args, "submissions");
  qv::AnalysisOptions options =
      qv::readAnalysisOptions(args.json().contains("options") ? args.json()["options"] : nlohmann::json());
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

// payload: the CSV text. The contract rates found in it, whether its header
// names a procedure and an amount column, and the rows it left out.
QV_ENTRY(qv_parse_fee_schedule_csv) {
  JsonWriter w;
  qv::writeJson(w, qv::readFeeScheduleCsv(args.payloadText()));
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
