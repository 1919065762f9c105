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
#include "case_answers.h"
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
      r.push_back(&remits.emplace_back(parse835(test::segmentsText(file["segments"]), name, {"r" + std::to_string(++r835), std::nullopt})));
    } else if (kind == "837") {
      s.push_back(&submissions.emplace_back(parse837(test::segmentsText(file["segments"]), name, {"s" + std::to_string(++s837)})));
    } else if (kind == "csv") {
      const auto rows = file["rows"].get<CsvRows>();
      s.push_back(&submissions.emplace_back(csvToSubmissionFile(rows, autoMapColumns(rows.front()), name, "csv" + std::to_string(++csv))));
    } else {
      options.acks.push_back(&acks.emplace_back(parseAck(test::segmentsText(file["segments"]), name, {"a" + std::to_string(++ack)})));
    }
  }
  return test::answerJson(analyze(r, s, options));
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
    test::caseDifferences(actual, c["expect"], c["name"].get<std::string>(), found);
    EXPECT_EQ(found, std::vector<std::string>{});
  }
}

TEST(RemitShapes, PaymentsThatMoveNoMoneyExpectNoDeposit) {
  const json cases = shapes();
  ASSERT_FALSE(cases["deposits"].empty());
  for (const auto& c : cases["deposits"]) {
    const RemitFile remit = parse835(test::segmentsText(c["remit"]), "remit.835", {"r1", std::nullopt});
    std::string bank;
    for (const auto& line : c["bank"]) bank += line.get<std::string>() + "\n";
    const json actual = test::answerJson(matchDeposits({&remit}, parseBankFile(bank, "bank.csv")));
    if (dumping()) std::cout << c["name"].get<std::string>() << "\n" << actual.dump(1) << "\n";
    std::vector<std::string> found;
    test::caseDifferences(actual, c["expect"], c["name"].get<std::string>(), found);
    EXPECT_EQ(found, std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace qv
