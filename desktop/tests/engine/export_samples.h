// The exports of the sample data and of the small export fixtures, as the
// manifest fixtures/exports/samples.json lists them: which files each set
// loads (under which ids), the analysis date, the masking switch and the
// moment of export. The WebAssembly test reads the same manifest and must give
// the same files.
#pragma once

#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/analyze.h"
#include "analysis/claim_context.h"
#include "engine/json/work_items_json.h"
#include "exports/appeal_letter.h"
#include "exports/claim_extract.h"
#include "exports/deadline_calendar.h"
#include "exports/export_layouts.h"
#include "exports/monthly_report.h"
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

// A record id as part of a file name: "denial:r1:t0:c2:l0" gives "denial-r1-t0-c2-l0".
inline std::string fileSlug(std::string id) {
  for (char& c : id)
    if (c == ':') c = '-';
  return id;
}

// The printed documents of one run: the monthly report, the appeal letters of
// the set's listed items (PDF and DOCX) and the extracts of its listed claims.
inline void addDocuments(std::vector<ExportSample>& out, const std::string& kind, const std::string& prefix,
                         const nlohmann::json& manifest, const nlohmann::json& set,
                         const std::vector<const RemitFile*>& files, const Analysis& analysis, PhiRedactor& redactor) {
  const std::string today = manifest["now"].get<std::string>().substr(0, 10);
  const std::string workspace = manifest["workspace"]["name"].get<std::string>();
  const std::string tin = manifest["workspace"]["tin"].get<std::string>();
  if (kind == "report") {
    const WorkItemMap workItems = readWorkItems(set.value("workItems", nlohmann::json()), "workItems");
    out.push_back({prefix + "_monthly_report.pdf",
                   exportMonthlyReportPdf({workspace, tin, files.size(), analysis, workItems, redactor, today})});
  } else if (kind == "letters") {
    for (const auto& id : set["letterItems"]) {
      const auto item = std::find_if(analysis.items.begin(), analysis.items.end(),
                                     [&](const RecoveryItem& i) { return i.id == id.get<std::string>(); });
      if (item == analysis.items.end()) throw std::runtime_error("no recovery item " + id.get<std::string>());
      const ClaimContext context = findClaimContext(files, *item);
      const AppealLetterInput input{*item, context.claim, context.payment, redactor, workspace, tin, today};
      const std::string name = prefix + "_appeal_" + fileSlug(id.get<std::string>());
      out.push_back({name + ".pdf", appealLetterPdf(input)});
      out.push_back({name + ".docx", appealLetterDocx(input)});
    }
  } else if (kind == "eobs") {
    for (const auto& id : set["eobClaims"]) {
      const ClaimContext context = findClaim(files, id.get<std::string>());
      if (!context.claim) throw std::runtime_error("no claim " + id.get<std::string>());
      out.push_back({prefix + "_eob_" + fileSlug(id.get<std::string>()) + ".pdf",
                     exportClaimEobPdf(*context.payment, *context.claim, redactor, today)});
    }
  }
}

// The exports of one run, `kinds` as the manifest's runs name them, from the
// analysed files, their analysis and the redactor as the page has them.
inline void addExports(std::vector<ExportSample>& out, const std::string& prefix, const nlohmann::json& kinds,
                       const nlohmann::json& manifest, const nlohmann::json& set,
                       const std::vector<const RemitFile*>& files, const Analysis& analysis, PhiRedactor& redactor) {
  const std::string now = manifest["now"].get<std::string>();
  const auto& claimsLayout = manifest["claimsLayout"];
  for (const auto& kind : kinds) {
    const std::string k = kind.get<std::string>();
    if (k == "workbook") {
      out.push_back({prefix + ".xlsx", exportWorkbookXlsx(files, analysis, redactor, now)});
    } else if (k == "lines") {
      out.push_back({prefix + "_lines.csv", exportServiceLinesCsv(files, analysis, redactor)});
    } else if (k == "layouts") {
      auto layouts = presetExportLayouts();
      layouts.push_back(makeExportLayout(claimsLayout["id"], claimsLayout["name"],
                                         *exportTargetFromName(claimsLayout["target"].get<std::string>())));
      for (const auto& layout : layouts)
        out.push_back({prefix + "_" + layout.id + ".csv", exportLayoutCsv(layout, files, analysis, redactor)});
    } else if (k == "deadlines") {
      out.push_back({prefix + "_deadlines.ics", exportDeadlinesIcs(analysis.items, redactor, now)});
    } else if (k == "quickbooks") {
      out.push_back({prefix + "_qbo_deposits.csv", exportQboDepositsCsv(files)});
      out.push_back({prefix + "_quickbooks.iif", exportQuickbooksIif(files)});
    } else {
      addDocuments(out, k, prefix, manifest, set, files, analysis, redactor);
    }
  }
}

inline std::vector<ExportSample> exportSamples() {
  const nlohmann::json manifest = exportManifest();
  std::vector<ExportSample> out;
  for (const auto& run : manifest["runs"]) {
    const nlohmann::json& set = manifest["sets"][run["set"].get<std::string>()];
    ExportRun r(loadExportSet(set), run["masking"].get<bool>());
    addExports(out, run["name"].get<std::string>(), run["exports"], manifest, set, r.set.remitPointers(), r.analysis,
               r.redactor);
  }
  return out;
}

}  // namespace qv::test
