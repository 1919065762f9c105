// The exports of the sample data and of the small export fixtures, as the
// manifest fixtures/exports/samples.json lists them: which files each set
// loads (under which ids), the analysis date, the masking switch and the
// moment of export. The WebAssembly test reads the same manifest and must give
// the same files.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "analysis/analyze.h"
#include "exports/deadline_calendar.h"
#include "exports/export_layouts.h"
#include "exports/quickbooks.h"
#include "exports/service_lines_csv.h"
#include "exports/workbook.h"
#include "fixture_text.h"
#include "ingest/ack_parser.h"
#include "ingest/demo_data.h"
#include "ingest/remit_parser.h"
#include "ingest/submission_parser.h"

namespace qv::test {

struct ExportSample {
  std::string name;   // file name, e.g. sample_masked_lines.csv
  std::string bytes;
};

inline std::string exportFixturesDir() { return std::string(QV_FIXTURES_DIR) + "/exports/"; }

inline nlohmann::json exportManifest() {
  return nlohmann::json::parse(readFileBytes(exportFixturesDir() + "samples.json"));
}

// The loaded files of one set, in the ids the page engine would give them.
struct ExportSet {
  std::vector<RemitFile> remits;
  std::vector<SubmissionFile> submissions;
  std::vector<AckFile> acks;
  std::string today;

  std::vector<const RemitFile*> remitPointers() const {
    std::vector<const RemitFile*> out;
    for (const auto& f : remits) out.push_back(&f);
    return out;
  }
  std::vector<const SubmissionFile*> submissionPointers() const {
    std::vector<const SubmissionFile*> out;
    for (const auto& f : submissions) out.push_back(&f);
    return out;
  }
};

inline ExportSet loadExportSet(const nlohmann::json& set) {
  ExportSet out;
  out.today = set["today"].get<std::string>();
  if (set.value("demo", false)) {
    for (const DemoFile& file : buildDemoFiles(out.today).files) {
      if (file.name.ends_with(".837")) out.submissions.push_back(parse837(file.text, file.name, {"s1"}));
      else out.remits.push_back(parse835(file.text, file.name, {"r" + std::to_string(out.remits.size() + 1), std::nullopt}));
    }
    return out;
  }
  const auto name = [](const std::string& path) { return path.substr(path.rfind('/') + 1); };
  for (const auto& path : set.value("remits", nlohmann::json::array())) {
    const std::string p = path.get<std::string>();
    out.remits.push_back(
        parse835(readFileBytes(exportFixturesDir() + p), name(p), {"r" + std::to_string(out.remits.size() + 1), std::nullopt}));
  }
  for (const auto& path : set.value("submissions", nlohmann::json::array())) {
    const std::string p = path.get<std::string>();
    out.submissions.push_back(
        parse837(readFileBytes(exportFixturesDir() + p), name(p), {"s" + std::to_string(out.submissions.size() + 1)}));
  }
  for (const auto& path : set.value("acks", nlohmann::json::array())) {
    const std::string p = path.get<std::string>();
    out.acks.push_back(
        parseAck(readFileBytes(exportFixturesDir() + p), name(p), {"a" + std::to_string(out.acks.size() + 1)}));
  }
  return out;
}

// One run's loaded set, its analysis and its redactor, made as the page makes
// them: the redactor reset and seeded with the analysed files, then the analysis.
struct ExportRun {
  ExportSet set;
  Analysis analysis;
  PhiRedactor redactor;

  ExportRun(ExportSet loaded, bool masking) : set(std::move(loaded)), redactor(masking) {
    redactor.seed(set.remitPointers(), set.submissionPointers());
    AnalysisOptions options;
    options.today = set.today;
    for (const auto& ack : set.acks) options.acks.push_back(&ack);
    analysis = analyze(set.remitPointers(), set.submissionPointers(), options);
  }
};

inline std::vector<ExportSample> exportSamples() {
  const nlohmann::json manifest = exportManifest();
  const std::string now = manifest["now"].get<std::string>();
  const auto& claimsLayout = manifest["claimsLayout"];
  std::vector<ExportSample> out;
  for (const auto& run : manifest["runs"]) {
    const std::string prefix = run["name"].get<std::string>();
    ExportRun r(loadExportSet(manifest["sets"][run["set"].get<std::string>()]), run["masking"].get<bool>());
    const auto files = r.set.remitPointers();
    for (const auto& kind : run["exports"]) {
      const std::string k = kind.get<std::string>();
      if (k == "workbook") {
        out.push_back({prefix + ".xlsx", exportWorkbookXlsx(files, r.analysis, r.redactor, now)});
      } else if (k == "lines") {
        out.push_back({prefix + "_lines.csv", exportServiceLinesCsv(files, r.analysis, r.redactor)});
      } else if (k == "layouts") {
        auto layouts = presetExportLayouts();
        layouts.push_back(makeExportLayout(claimsLayout["id"], claimsLayout["name"],
                                           *exportTargetFromName(claimsLayout["target"].get<std::string>())));
        for (const auto& layout : layouts)
          out.push_back({prefix + "_" + layout.id + ".csv", exportLayoutCsv(layout, files, r.analysis, r.redactor)});
      } else if (k == "deadlines") {
        out.push_back({prefix + "_deadlines.ics", exportDeadlinesIcs(r.analysis.items, r.redactor, now)});
      } else if (k == "quickbooks") {
        out.push_back({prefix + "_qbo_deposits.csv", exportQboDepositsCsv(files)});
        out.push_back({prefix + "_quickbooks.iif", exportQuickbooksIif(files)});
      }
    }
  }
  return out;
}

}  // namespace qv::test
