// Exports of the analysis: the analysis itself, fee-schedule import, Medicare
// prices and the constant tables the views show.
#include <limits>

#include "../analysis/analyze.h"
#include "../analysis/pricing.h"
#include "abi.h"
#include "analysis_json.h"
#include "store.h"

using qv::JsonWriter;

namespace {

// The records behind a list of engine handles; `get` is one of the store's
// look-ups and gives nullptr for a handle of another kind or none.
template <class Record, class Get>
std::vector<const Record*> filesOf(const qv::abi::Args& args, const char* name, const char* what, Get get) {
  std::vector<const Record*> files;
  if (!args.has(name)) return files;
  const auto& list = args.json()[name];
  if (!list.is_array()) throw qv::abi::ArgumentError(std::string("argument ") + name + " must be a list of handles");
  for (const auto& h : list) {
    if (!h.is_number_integer() || h.get<std::int64_t>() < 0 ||
        h.get<std::int64_t>() > std::numeric_limits<qv::EngineHandle>::max())
      throw qv::abi::ArgumentError(std::string("argument ") + name + " must be a list of handles");
    const auto handle = static_cast<qv::EngineHandle>(h.get<std::int64_t>());
    const Record* file = get(handle);
    if (!file) throw qv::abi::ArgumentError(std::string("no ") + what + " file is held under handle " + std::to_string(handle));
    files.push_back(file);
  }
  return files;
}

}  // namespace

// args: {remits: [handle], submissions?: [handle], acks?: [handle], options?}:
// the analysis of the held remittance and submission files (with the held
// acknowledgement files) under the options; see readAnalysisOptions.
QV_ENTRY(qv_analyze) {
  const qv::EngineStore& store = qv::engineStore();
  const auto remits = filesOf<qv::RemitFile>(args, "remits", "remittance", [&](auto h) { return store.remit(h); });
  const auto submissions =
      filesOf<qv::SubmissionFile>(args, "submissions", "submission", [&](auto h) { return store.submission(h); });
  qv::AnalysisOptions options =
      qv::readAnalysisOptions(args.json().contains("options") ? args.json()["options"] : nlohmann::json());
  options.acks = filesOf<qv::AckFile>(args, "acks", "acknowledgement", [&](auto h) { return store.ack(h); });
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
