// Analyses of fixture files for the document writers' tests: the recovery set
// (a remittance with takebacks and a timely-filing denial, submitted claims and
// their acknowledgements) and the sample data, each with the files it points into.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "analysis/analyze.h"
#include "fixture_text.h"
#include "ingest/ack_parser.h"
#include "ingest/demo_data.h"
#include "ingest/remit_parser.h"
#include "ingest/submission_parser.h"

namespace qv::test {

struct AnalysedFiles {
  std::vector<std::unique_ptr<RemitFile>> remits;
  std::vector<std::unique_ptr<SubmissionFile>> submissions;
  std::vector<std::unique_ptr<AckFile>> acks;
  Analysis analysis;

  std::vector<const RemitFile*> remitList() const {
    std::vector<const RemitFile*> out;
    for (const auto& f : remits) out.push_back(f.get());
    return out;
  }
  std::vector<const SubmissionFile*> submissionList() const {
    std::vector<const SubmissionFile*> out;
    for (const auto& f : submissions) out.push_back(f.get());
    return out;
  }
  const RecoveryItem& item(std::string_view id) const {
    for (const RecoveryItem& i : analysis.items)
      if (i.id == id) return i;
    throw std::runtime_error("no item " + std::string(id));
  }
};

inline std::unique_ptr<AnalysedFiles> recoveryFiles() {
  const std::string dir = std::string(QV_FIXTURES_DIR) + "/recovery/";
  auto files = std::make_unique<AnalysedFiles>();
  files->remits.push_back(
      std::make_unique<RemitFile>(parse835(readFileBytes(dir + "remit.835"), "remit.835", {"r1", std::nullopt})));
  files->submissions.push_back(
      std::make_unique<SubmissionFile>(parse837(readFileBytes(dir + "claims.837"), "claims.837", {"s1"})));
  files->acks.push_back(std::make_unique<AckFile>(parseAck(readFileBytes(dir + "acks.277"), "acks.277", {"a1"})));
  files->acks.push_back(std::make_unique<AckFile>(parseAck(readFileBytes(dir + "acks.999"), "acks.999", {"a2"})));
  AnalysisOptions options;
  options.today = "2026-03-01";
  for (const auto& a : files->acks) options.acks.push_back(a.get());
  files->analysis = analyze(files->remitList(), files->submissionList(), options);
  return files;
}

// The sample data of 2026-03-15, analysed on that day.
inline std::unique_ptr<AnalysedFiles> sampleFiles() {
  auto files = std::make_unique<AnalysedFiles>();
  int r = 0;
  for (const DemoFile& file : buildDemoFiles("2026-03-15").files) {
    if (file.name.ends_with(".837"))
      files->submissions.push_back(std::make_unique<SubmissionFile>(parse837(file.text, file.name, {"s1"})));
    else
      files->remits.push_back(std::make_unique<RemitFile>(
          parse835(file.text, file.name, {"r" + std::to_string(++r), std::nullopt})));
  }
  AnalysisOptions options;
  options.today = "2026-03-15";
  files->analysis = analyze(files->remitList(), files->submissionList(), options);
  return files;
}

}  // namespace qv::test
