// Bank statements and fee schedules in the layouts practices export them: the
// columns each import reads, its deposits or rates, the rows it names, and how
// the deposits match payments. The cases are shared with the WebAssembly test
// (fixtures/layouts/bank_fee_layouts.json), which checks the same answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "analysis/bank_matching.h"
#include "analysis/bank_statement.h"
#include "analysis/pricing.h"
#include "engine/json/analysis_json.h"
#include "engine/json/bank_json.h"
#include "case_answers.h"
#include "fixture_text.h"
#include "ingest/decode_bytes.h"
#include "ingest/js_compat.h"
#include "remit_fixtures.h"

namespace qv {
namespace {

using nlohmann::json;

json layouts() {
  return json::parse(test::readFileBytes(std::filesystem::path(QV_FIXTURES_DIR) / "layouts" / "bank_fee_layouts.json"));
}

// The lines of a case joined as a file writes them.
std::string joined(const json& lines, const char* separator) {
  std::string text;
  for (const auto& line : lines) text += line.get<std::string>() + separator;
  return text;
}

// A case's file as bytes: its lines as UTF-8, or, for a case marked "bytes",
// each character of its lines as the one byte of that value (so that a case
// writes windows-1252 text, or UTF-8 with a stray byte).
std::string fileBytes(const json& c) {
  const std::string text = joined(c["lines"], "\n");
  if (!c.value("bytes", false)) return text;
  std::string bytes;
  for (std::size_t pos = 0; pos < text.size();) bytes.push_back(static_cast<char>(decodeUtf8(text, pos)));
  return bytes;
}

TEST(FileLayouts, EachImportReadsTheColumnsItsHeaderNames) {
  const json cases = layouts();
  ASSERT_FALSE(cases["readers"].empty());
  for (const auto& c : cases["readers"]) {
    // Read as the engine's entries read a chosen file: decoded as every file is.
    const std::string bytes = fileBytes(c);
    const DecodedText decoded = decodeText(bytesOf(bytes));
    const json read = c["reader"] == "bank" ? test::answerJson(readBankFile(decoded.text, "bank.csv", decoded.strayLines))
                                            : test::answerJson(readFeeScheduleCsv(decoded.text, decoded.strayLines));
    std::vector<std::string> found;
    test::caseDifferences(read, c["expect"], c["name"].get<std::string>(), found);
    EXPECT_EQ(found, std::vector<std::string>{});
  }
}

TEST(FileLayouts, DepositsOfEachLayoutMatchTheirPayments) {
  const json cases = layouts();
  ASSERT_FALSE(cases["matches"].empty());
  for (const auto& c : cases["matches"]) {
    const RemitFile remit = fixtures::parse(joined(c["remit"], "~\n"));
    const BankDepositList deposits = readBankFile(joined(c["bank"], "\n"), "bank.csv").deposits;
    std::vector<std::string> found;
    test::caseDifferences(test::answerJson(matchDeposits({&remit}, deposits)), c["expect"], c["name"].get<std::string>(), found);
    EXPECT_EQ(found, std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace qv
