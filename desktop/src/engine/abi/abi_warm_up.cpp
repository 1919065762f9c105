// A fresh engine's warm-up. In WebAssembly every function of the engine runs
// unoptimised at first and is compiled again, optimised, once it has run a
// while; a user's first files would be read at a fraction of the speed of the
// next ones. The warm-up runs the road of a user's files once over generated
// sample files (the parse batch, the summaries, the analysis and its overview,
// and the service-line CSV, the largest export, which a user may ask for at
// once) and keeps nothing: the store, the page redactor and the file ids of the
// page's batch are untouched.
#include <algorithm>

#include "../../analysis/analyze.h"
#include "../../exports/service_lines_csv.h"
#include "../../ingest/demo_data.h"
#include "../../ingest/parse_batch.h"
#include "abi.h"
#include "../json/analysis_json.h"
#include "../json/file_summary_json.h"

namespace {

// The sample data's day (any day does: the same code runs for every one).
constexpr std::string_view kDay = "2024-06-30";

}  // namespace

// args: {copies?}: reads that many copies of the sample files (1 to 64, 8 by
// default) in one batch, summarises and analyses them, writes their
// service-line CSV, and lets them go.
QV_ENTRY(qv_warm_up) {
  const auto copies = std::clamp<std::int64_t>(args.integer("copies", 8), 1, 64);
  const qv::DemoFileSet demo = qv::buildDemoFiles(std::string(kDay));
  std::vector<qv::ParseInputFile> inputs;
  for (std::int64_t i = 0; i < copies; ++i)
    for (const qv::DemoFile& file : demo.files) inputs.push_back({file.name, qv::bytesOf(file.text)});
  qv::ParseBatch batch;
  const std::vector<qv::ParseEntry> entries = batch.parseFiles(inputs);
  std::vector<const qv::RemitFile*> remits;
  std::vector<const qv::SubmissionFile*> submissions;
  qv::JsonWriter w;
  w.beginArray();
  for (const qv::ParseEntry& entry : entries) {
    if (entry.remit) {
      remits.push_back(entry.remit.get());
      qv::writeJson(w, qv::summarize(*entry.remit, 0));
    } else if (entry.submission) {
      submissions.push_back(entry.submission.get());
      qv::writeJson(w, qv::summarize(*entry.submission, 0, static_cast<std::int64_t>(entry.size)));
    }
  }
  w.endArray();
  qv::AnalysisOptions options;
  options.today = std::string(kDay);
  const qv::Analysis analysis = qv::analyze(remits, submissions, options);
  qv::JsonWriter overview;
  qv::writeOverview(overview, analysis, 0, remits);
  qv::PhiRedactor redactor;
  qv::PieceText csv;
  qv::writeServiceLinesCsv(remits, analysis, redactor, csv);
  return "null";
}
