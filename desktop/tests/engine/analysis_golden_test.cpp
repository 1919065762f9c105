// The whole analysis of fixed inputs, checked against stored results: the test
// fixtures under fixtures/analysis and the sample data for a fixed date. The web
// tests check the WebAssembly build against the same files, so both builds must
// give the same lines, items, money, scores and order.
//
// QV_UPDATE_GOLDEN=1 rewrites the stored results from this build.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

#include "analysis/analyze.h"
#include "analysis/bank_matching.h"
#include "engine/json/analysis_json.h"
#include "engine/json/bank_json.h"
#include "fixture_text.h"
#include "ingest/ack_parser.h"
#include "ingest/demo_data.h"
#include "ingest/remit_parser.h"
#include "ingest/submission_parser.h"

namespace qv {
namespace {

const std::string kDir = std::string(QV_FIXTURES_DIR) + "/analysis/";

std::string readFile(const std::string& path) { return test::readFileBytes(path); }

std::string analysisJson(const std::vector<RemitFile>& remits, const std::vector<SubmissionFile>& submissions,
                         const AnalysisOptions& options) {
  std::vector<const RemitFile*> r;
  for (const auto& f : remits) r.push_back(&f);
  std::vector<const SubmissionFile*> s;
  for (const auto& f : submissions) s.push_back(&f);
  JsonWriter w;
  writeJson(w, analyze(r, s, options));
  return w.take();
}

// Compares the engine's JSON with the stored result value for value.
void expectGolden(const std::string& json, const std::string& goldenName) {
  const auto actual = nlohmann::json::parse(json);
  const std::string path = kDir + goldenName;
  if (std::getenv("QV_UPDATE_GOLDEN")) {
    std::ofstream(path, std::ios::binary) << actual.dump(1) << "\n";
    GTEST_SKIP() << "rewrote " << path;
  }
  const auto expected = nlohmann::json::parse(readFile(path));
  ASSERT_EQ(actual.size(), expected.size());
  for (const auto& [key, value] : expected.items()) EXPECT_EQ(actual[key], value) << key;
}

TEST(AnalysisGolden, Fixtures) {
  std::vector<RemitFile> remits;
  remits.push_back(parse835(readFile(kDir + "acme.835"), "acme.835", {"r1", std::nullopt}));
  remits.push_back(parse835(readFile(kDir + "medicare.835"), "medicare.835", {"r2", std::nullopt}));
  std::vector<SubmissionFile> submissions;
  submissions.push_back(parse837(readFile(kDir + "claims.837"), "claims.837", {"s1"}));
  const auto options = readAnalysisOptions(nlohmann::json::parse(readFile(kDir + "options.json")));
  expectGolden(analysisJson(remits, submissions, options), "fixtures_golden.json");
}

TEST(AnalysisGolden, SampleData) {
  const DemoFileSet demo = buildDemoFiles("2026-03-15");
  std::vector<RemitFile> remits;
  std::vector<SubmissionFile> submissions;
  int r = 0;
  for (const DemoFile& file : demo.files) {
    if (file.name.ends_with(".837")) submissions.push_back(parse837(file.text, file.name, {"s1"}));
    else remits.push_back(parse835(file.text, file.name, {"r" + std::to_string(++r), std::nullopt}));
  }
  AnalysisOptions options;
  options.today = "2026-03-15";
  expectGolden(analysisJson(remits, submissions, options), "sample_golden.json");
}

// Acknowledgements, provider-level takebacks, never-paid submissions and the
// bank deposits of the same remittances.
TEST(AnalysisGolden, AcknowledgementsTakebacksAndDeposits) {
  const std::string dir = std::string(QV_FIXTURES_DIR) + "/recovery/";
  std::vector<RemitFile> remits;
  remits.push_back(parse835(readFile(dir + "remit.835"), "remit.835", {"r1", std::nullopt}));
  std::vector<SubmissionFile> submissions;
  submissions.push_back(parse837(readFile(dir + "claims.837"), "claims.837", {"s1"}));
  const AckFile ca = parseAck(readFile(dir + "acks.277"), "acks.277", {"a1"});
  const AckFile fa = parseAck(readFile(dir + "acks.999"), "acks.999", {"a2"});
  AnalysisOptions options;
  options.today = "2026-03-01";
  options.acks = {&ca, &fa};
  auto golden = nlohmann::json::parse(analysisJson(remits, submissions, options));

  const BankDepositList deposits = parseBankFile(readFile(dir + "bank.bai2"), "bank.bai2");
  JsonWriter w;
  w.beginArray();
  for (const auto& d : deposits) writeJson(w, d);
  w.endArray();
  golden["deposits"] = nlohmann::json::parse(w.take());
  JsonWriter m;
  writeJson(m, matchDeposits({&remits[0]}, deposits));
  golden["depositMatch"] = nlohmann::json::parse(m.take());
  expectGolden(golden.dump(), "recovery_golden.json");
}

}  // namespace
}  // namespace qv
