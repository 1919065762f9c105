// Remittances, claims and acknowledgements in the shapes payers and
// clearinghouses send: another payer's subscriber inside a claim, lines paid
// under revenue codes and drug codes, procedure descriptions, groups and
// batches rejected as a whole, a line's own rendering provider. Each case
// names its files and what the parsed records and the analysis must hold. The
// cases are shared with the WebAssembly test (fixtures/claim_shapes/claim_shapes.json),
// which checks the same answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "analysis/analyze.h"
#include "engine/json/ack_json.h"
#include "engine/json/analysis_json.h"
#include "engine/json/remit_json.h"
#include "engine/json/submission_json.h"
#include "case_answers.h"
#include "fixture_text.h"
#include "ingest/ack_parser.h"
#include "ingest/remit_parser.h"
#include "ingest/submission_parser.h"

namespace qv {
namespace {

using nlohmann::json;

json shapes() {
  return json::parse(test::readFileBytes(std::filesystem::path(QV_FIXTURES_DIR) / "claim_shapes" / "claim_shapes.json"));
}

// The names a case lists under `key`, none when it lists none.
std::vector<std::string> namesOf(const json& c, const char* key) {
  std::vector<std::string> names;
  if (c.contains(key))
    for (const auto& name : c[key]) names.push_back(name.get<std::string>());
  return names;
}

TEST(ClaimShapes, EachCaseReadsAsItsFilesSay) {
  const json fixture = shapes();
  const json& files = fixture["files"];
  ASSERT_FALSE(fixture["cases"].empty());
  for (const auto& c : fixture["cases"]) {
    const std::string name = c["name"].get<std::string>();
    SCOPED_TRACE(name);
    // Ids as the parse batch numbers them: r1..., s1..., a1...
    std::vector<std::unique_ptr<RemitFile>> remits;
    std::vector<std::unique_ptr<SubmissionFile>> claims;
    std::vector<std::unique_ptr<AckFile>> acks;
    json read = json::object();
    for (const std::string& file : namesOf(c, "remits")) {
      const std::string id = "r" + std::to_string(remits.size() + 1);
      remits.push_back(std::make_unique<RemitFile>(parse835(test::segmentsText(files.at(file)), file, {id, std::nullopt})));
      read["remits"].push_back(test::answerJson(*remits.back()));
    }
    for (const std::string& file : namesOf(c, "claims")) {
      const std::string id = "s" + std::to_string(claims.size() + 1);
      claims.push_back(std::make_unique<SubmissionFile>(parse837(test::segmentsText(files.at(file)), file, {id})));
      read["claims"].push_back(test::answerJson(*claims.back()));
    }
    for (const std::string& file : namesOf(c, "acks")) {
      const std::string id = "a" + std::to_string(acks.size() + 1);
      acks.push_back(std::make_unique<AckFile>(parseAck(test::segmentsText(files.at(file)), file, {id})));
      read["acks"].push_back(test::answerJson(*acks.back()));
    }

    AnalysisOptions options = readAnalysisOptions(c.value("options", json::object()));
    for (const auto& ack : acks) options.acks.push_back(ack.get());
    std::vector<const RemitFile*> r;
    for (const auto& f : remits) r.push_back(f.get());
    std::vector<const SubmissionFile*> s;
    for (const auto& f : claims) s.push_back(f.get());
    read["analysis"] = test::answerJson(analyze(r, s, options));

    std::vector<std::string> found;
    test::caseDifferences(read, c["expect"], name, found);
    EXPECT_EQ(found, std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace qv
