// Remittances and claims in the shapes payers and practices send them: a
// secondary claim, lines of several units, a reversal in a later payment, a
// claim sent more than once (copies in several files, a replacement, a void, a
// claim sent again after a rejection), claim-level adjustments of a claim of
// several lines, a predetermination and payments that move no money. The cases
// are shared with the WebAssembly test (fixtures/remit_shapes/cases.json),
// which checks the same answers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "analysis/analyze.h"
#include "analysis/bank_matching.h"
#include "analysis/bank_statement.h"
#include "engine/json/analysis_json.h"
#include "engine/json/bank_json.h"
#include "fixture_text.h"
#include "ingest/ack_parser.h"
#include "ingest/csv_import.h"
#include "ingest/remit_parser.h"
#include "ingest/submission_parser.h"

namespace qv {
namespace {

using nlohmann::json;

json shapes() {
  return json::parse(test::readFileBytes(std::filesystem::path(QV_FIXTURES_DIR) / "remit_shapes" / "cases.json"));
}

// The segments of a file as it is written: each ended by "~" and a line break.
std::string x12(const json& segments) {
  std::string text;
  for (const auto& segment : segments) text += segment.get<std::string>() + "~\n";
  return text;
}

// Where the answer differs from what a case expects: every key the case names
// (null: absent or null), lists element by element with their length.
void differences(const json& actual, const json& expected, const std::string& path, std::vector<std::string>& out) {
  if (expected.is_object()) {
    if (!actual.is_object()) return out.push_back(path + ": not an object");
    for (const auto& [key, value] : expected.items()) {
      const auto it = actual.find(key);
      if (it == actual.end()) {
        if (!value.is_null()) out.push_back(path + "." + key + ": missing");
        continue;
      }
      differences(*it, value, path + "." + key, out);
    }
  } else if (expected.is_array()) {
    if (!actual.is_array() || actual.size() != expected.size())
      return out.push_back(path + ": " + actual.dump() + " is not a list of " + std::to_string(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i)
      differences(actual[i], expected[i], path + "[" + std::to_string(i) + "]", out);
  } else if (actual != expected) {
    out.push_back(path + ": " + actual.dump() + " is not " + expected.dump());
  }
}

// The analysis of a case's files, as the engine writes it. Each kind of file
// is numbered from 1 in the case's order (r1, s1, csv1, a1).
json analysisOf(const json& c) {
  std::deque<RemitFile> remits;
  std::deque<SubmissionFile> submissions;
  std::deque<AckFile> acks;
  std::vector<const RemitFile*> r;
  std::vector<const SubmissionFile*> s;
  AnalysisOptions options = readAnalysisOptions(c["options"]);
  int r835 = 0, s837 = 0, csv = 0, ack = 0;
  for (const auto& file : c["files"]) {
    const std::string kind = file["kind"], name = file["name"];
    if (kind == "835") {
      r.push_back(&remits.emplace_back(parse835(x12(file["segments"]), name, {"r" + std::to_string(++r835), std::nullopt})));
    } else if (kind == "837") {
      s.push_back(&submissions.emplace_back(parse837(x12(file["segments"]), name, {"s" + std::to_string(++s837)})));
    } else if (kind == "csv") {
      const auto rows = file["rows"].get<CsvRows>();
      s.push_back(&submissions.emplace_back(csvToSubmissionFile(rows, autoMapColumns(rows.front()), name, "csv" + std::to_string(++csv))));
    } else {
      options.acks.push_back(&acks.emplace_back(parseAck(x12(file["segments"]), name, {"a" + std::to_string(++ack)})));
    }
  }
  JsonWriter w;
  writeJson(w, analyze(r, s, options));
  return json::parse(w.take());
}

// QV_DUMP_SHAPES=1 prints every answer in full, to read a new case's answer.
bool dumping() { return std::getenv("QV_DUMP_SHAPES") != nullptr; }

TEST(RemitShapes, EachAnalysisGivesWhatItsCaseExpects) {
  const json cases = shapes();
  ASSERT_FALSE(cases["analysis"].empty());
  for (const auto& c : cases["analysis"]) {
    const json actual = analysisOf(c);
    if (dumping()) std::cout << c["name"].get<std::string>() << "\n" << actual.dump(1) << "\n";
    std::vector<std::string> found;
    differences(actual, c["expect"], c["name"].get<std::string>(), found);
    EXPECT_EQ(found, std::vector<std::string>{});
  }
}

TEST(RemitShapes, PaymentsThatMoveNoMoneyExpectNoDeposit) {
  const json cases = shapes();
  ASSERT_FALSE(cases["deposits"].empty());
  for (const auto& c : cases["deposits"]) {
    const RemitFile remit = parse835(x12(c["remit"]), "remit.835", {"r1", std::nullopt});
    std::string bank;
    for (const auto& line : c["bank"]) bank += line.get<std::string>() + "\n";
    JsonWriter w;
    writeJson(w, matchDeposits({&remit}, parseBankFile(bank, "bank.csv")));
    const json actual = json::parse(w.take());
    if (dumping()) std::cout << c["name"].get<std::string>() << "\n" << actual.dump(1) << "\n";
    std::vector<std::string> found;
    differences(actual, c["expect"], c["name"].get<std::string>(), found);
    EXPECT_EQ(found, std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace qv
